#pragma once

// The controls of the poses page, known by their historical form numbers as object names.
namespace control_id {

namespace poses {
enum : int { list = 1004, remove = 1005, moveUp = 1006, moveDown = 1007, add = 1008 };
} // namespace poses

} // namespace control_id
