#include "drills/operations.h"

namespace sumwise::drills {

const Operation* numbered(int operation) {
  if (operation < 1 || operation > static_cast<int>(OPERATIONS.size())) return nullptr;
  return OPERATIONS[static_cast<std::size_t>(operation - 1)];
}

}  // namespace sumwise::drills
