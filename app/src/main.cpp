#include "lib/run.hpp"

int main() {
  uxa::run();
}
