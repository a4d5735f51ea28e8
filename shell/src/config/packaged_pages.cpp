/*
 * Finds a page by its key in the caller's table and unpacks its Brotli bytes into one string,
 * giving the whole page or an error, never a part of it.
 */
#include "shell/packaged_pages.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>

namespace shell {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

Result<std::string> decompress_page(const PackagedPage& page) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return make_error("cannot create a Brotli decoder for " + std::string(page.key));

  std::string output;
  std::size_t available_in = page.brotli.size();
  const std::uint8_t* next_in = page.brotli.data();
  std::array<std::uint8_t, 4096> chunk{};
  while (true) {
    // The decoder advances the output pointer and count, so both start afresh each round; the
    // input pair carries on, and a 10,000-byte page takes at least three rounds.
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    // Appended before the result is looked at, since the round that reports success may also bring
    // the last bytes.
    output.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() - available_out));
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) {
          return make_error("packaged page " + std::string(page.key) + " has bytes after its Brotli stream");
        }
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      // All input was given at the first call, so a wish for more means a truncated page.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return make_error("packaged page " + std::string(page.key) + " ends inside its Brotli stream");
      case BROTLI_DECODER_RESULT_ERROR:
        return make_error("packaged page " + std::string(page.key) + " is not valid Brotli data: " +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

const PackagedPage* find_page(std::span<const PackagedPage> pages, std::string_view key) {
  const auto found =
      std::find_if(pages.begin(), pages.end(), [key](const PackagedPage& page) { return page.key == key; });
  // Points into the caller's table and lasts no longer than that; of equal keys the first wins.
  return found == pages.end() ? nullptr : &*found;
}

}  // namespace shell
