#include "lib/run.hpp"

int main(int argc, char** argv) {
  uxa::run(argc, argv);
}
