#include "run.hpp"

int main() {
  uxa::run();
}
