#pragma once
// A minimal PNG writer (uncompressed deflate blocks) for screenshots and test failure images.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pk {

// `rgba` holds width * height pixels, top row first. Returns false if the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint8_t>& rgba);

}  // namespace pk
