/*
 * Runs a saver form from creation to a chosen moment by stepping a simulated clock in 0.02 s
 * ticks, firing due timers before advancing the cadencer at each tick.
 */
#include "saver_moment.h"

namespace gd::test {

SaverAtMoment::SaverAtMoment(const SaverMoment& moment, int width, int height)
    : random_(moment.seed), form_(platform_, random_) {
  platform_.screen_width = width;
  platform_.screen_height = height;
  form_.FirstMolecule = moment.molecule;
  form_.FixedLook = moment.look;
  form_.FormCreate();
  form_.FormShow();
  form_.OnResize(width, height, width);
  bool sprite_started = false;
  while (platform_.now < moment.seconds) {
    platform_.now += 0.02;
    form_.timers.FireDue();
    form_.GLCadencer1.Advance();
    // The flag keeps later ticks from sending F2 again.
    if (moment.sprite && !sprite_started && platform_.now >= 3) {
      form_.FormKeyDown(kVkF2, {});
      sprite_started = true;
    }
  }
}

}  // namespace gd::test
