// pipkings-arena: the rules and the CPU from the command line.

#include <iostream>

#include "tools/commands.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return pk::arena::RunArena(argc, argv, {std::cin, std::cout, std::cerr});
}
