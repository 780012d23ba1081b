/*
 * Checks a finished path builder and moves its path out, so that a caller gets either a path with
 * at least one segment or an error.
 */
#include "libs/ulvo-gui/paint.h"

namespace ulvo_gui {

ulvo_base::Result<Path> PathBuilder::build() {
  using ulvo_base::Error;
  using ulvo_base::ErrorKind;
  if (line_before_move_) return Error(ErrorKind::InvalidInput, "a path drew a line before moving to its start");
  // Negated so that a NaN width is refused too.
  if (path_.stroke_width && !(*path_.stroke_width > 0))
    return Error(ErrorKind::InvalidInput, "a path's stroke width must be positive");
  bool has_segment = false;
  for (const auto& contour : path_.contours) has_segment = has_segment || contour.size() > 1;
  if (!has_segment) return Error(ErrorKind::InvalidInput, "a path has no line");
  return std::move(path_);
}

}  // namespace ulvo_gui
