#pragma once

// A reproducible corpus of absolute web addresses shaped like real traffic: mostly https
// pages with paths and queries, about 4% internationalised hosts, some IPv4 and IPv6
// hosts and explicit ports, and a few mailto: and tel: addresses.

#include <cstddef>
#include <string>
#include <vector>

namespace url_bench {

std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed);

}  // namespace url_bench
