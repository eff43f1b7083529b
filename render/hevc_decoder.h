#pragma once

namespace quillhaven {

// Gives libheif an HEVC decoder of our own, on libde265 with a worker thread per core, in
// place of the one libheif brings, which decodes on one worker. A HEIC picture whose stream
// can be decoded a row of blocks at a time (wavefront parallel processing, which phones and
// x265 write by default) then decodes on every core. Idempotent; a no-op in a build without
// libde265 (Fedora's libheif finds its HEVC decoder in a plugin of its own) and with libheif
// 1.16 or later, which takes its decoders as plugins of their own.
void useThreadedHevcDecoder();

}  // namespace quillhaven
