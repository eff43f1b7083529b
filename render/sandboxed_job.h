#pragma once

// The render command's side of a render in a separate process (see isolated_render.h). The
// job finds the picture on descriptor 3, writes the PNG to descriptor 4 and its report, one
// line, to descriptor 5.

#include <string>
#include <string_view>
#include <vector>

namespace quillhaven::sandboxed_job {

inline constexpr std::string_view flag = "--sandboxed";
inline constexpr int pictureDescriptor = 3;
inline constexpr int outputDescriptor = 4;
inline constexpr int reportDescriptor = 5;

// The arguments after `flag`: "survey", or "render W H SCALE INSET RADIUS". Returns the
// process's exit status.
int run(const std::vector<std::string>& arguments);

// For a process that renders one picture and ends (this job, the render command): every
// buffer of 4 MiB or more is mapped on its own and goes back to the system when it is
// freed. glibc otherwise raises that threshold as large buffers are freed and keeps later
// ones in the heap, where the decoders' short-lived buffers of tens of megabytes add up (a
// HEIC's peak is a sixth higher).
void keepLargeBuffersMapped();

}  // namespace quillhaven::sandboxed_job
