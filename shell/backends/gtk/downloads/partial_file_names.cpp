/*
 * Builds the names of partial files and recognises them again; both functions must keep to one
 * form.
 */
#include "downloads/partial_file_names.hpp"

#include <algorithm>

namespace shell::gtk {
namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kRandomLength = 6;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// The random part is not checked: five or seven letters would make a name that
// is_partial_file_name turns down.
std::string partial_file_name(std::string_view name, std::string_view random) {
  std::string entry = ".";
  entry.append(name).append(".").append(random).append(kSuffix);
  return entry;
}

bool is_partial_file_name(std::string_view entry) {
  // "." NAME "." XXXXXX ".part", with a name of one byte at least.
  constexpr std::size_t kShortest = 1 + 1 + 1 + kRandomLength + kSuffix.size();
  // The length is tested first so that the subtractions below cannot wrap. The shortest name has
  // 1+1+1+6+5 = 14 bytes, as ".a.Ab3dE9.part", whose second dot is found at 14-5-6-1 = 2.
  if (entry.size() < kShortest || entry.front() != '.' || !entry.ends_with(kSuffix)) return false;
  const std::string_view random = entry.substr(entry.size() - kSuffix.size() - kRandomLength, kRandomLength);
  return entry[entry.size() - kSuffix.size() - kRandomLength - 1] == '.' &&
         std::all_of(random.begin(), random.end(), is_ascii_alphanumeric);
}

}  // namespace shell::gtk
