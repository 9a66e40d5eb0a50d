#pragma once

// Every control a page shows is known by one number, its object name: the control's historical
// form number. The numbers stay fixed, so anything that finds a control by its number still
// finds it; a number means different controls on different pages, so each page names its own.
namespace control_id {

// Both exterior pages: the welcome and the finish page.
namespace exterior {
enum : int { title = 1009 };
} // namespace exterior

namespace action {
enum : int { create = 1001, edit = 1002, fromDescription = 1003 };
} // namespace action

// Both pages that open a file: a package or a description.
namespace openFile {
enum : int { browse = 1004, path = 1007 };
} // namespace openFile

namespace details {
enum : int { keywords = 1003, browse = 1004, name = 1006, avatar = 1010 };
} // namespace details

namespace quality {
// The choice between keeping the pictures and optimising them.
enum : int { keepOriginal = 1013, optimise = 1014 };
// The box to fit pictures into, with the labels enabled together with its fields.
enum : int { fit = 1015, width = 1016, height = 1017, times = 1023, pixels = 1024 };
// The JPEG quality, with its arrows and labels.
enum : int { upDown = 1018, jpegQuality = 1021, qualityLabel = 1025, percent = 1026 };
} // namespace quality

namespace save {
enum : int { folder = 1002, browse = 1004, name = 1006 };
} // namespace save

// Numbers of our own, past the historical forms: the finish page had no controls.
namespace finish {
enum : int { path = 1050, showFolder = 1051 };
} // namespace finish

// The progress panel of a page whose work runs in the background (save, both open pages).
namespace progress {
enum : int { panel = 1040, current = 1041, count = 1042, cancel = 1043 };
} // namespace progress

} // namespace control_id
