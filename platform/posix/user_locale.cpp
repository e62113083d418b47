/*
 * Loads only the numeric part of the user's locale into a temporary object, reads the separator
 * from it and frees it again.
 */
#include "platform/posix/user_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace gd {

char UserDecimalSeparator() {
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace gd
