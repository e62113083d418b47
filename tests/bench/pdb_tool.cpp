// Writes a built-in molecule as a PDB file, so the benchmark's peer, which reads PDB,
// draws the very atoms and bonds the saver draws (tools/bench.sh runs it).
//
//   glimmerdrift_pdb NAME [FILE]    to FILE, or to stdout without one
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "tests/bench/pdb_text.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: glimmerdrift_pdb NAME [FILE]\n");
    return 2;
  }
  try {
    const std::string text = gd::bench::BuiltInMoleculeAsPdb(argv[1]);
    if (argc == 2) {
      std::cout << text;
      return std::cout.flush() ? 0 : 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!(out << text).flush()) {
      std::fprintf(stderr, "glimmerdrift_pdb: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerdrift_pdb: %s\n", e.what());
    return 1;
  }
  return 0;
}
