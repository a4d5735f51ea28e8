#pragma once

// A URI scheme whose requests the shell answers itself (packaged pages). It is registered
// as a plain scheme: not secure, not local, not CORS-enabled, so its pages get no rights
// beyond those of any other origin.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/platform.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

class LocalScheme {
 public:
  using Serve = std::function<platform::LocalResponse(std::string_view path)>;

  static Result<std::unique_ptr<LocalScheme>> create(std::string scheme, Serve serve);

  LocalScheme(std::string scheme, Serve serve) : scheme_(std::move(scheme)), serve_(std::move(serve)) {}

  // Answers the scheme's requests from the web views of `context`; a context that the
  // scheme is not registered on has no such scheme at all.
  void serve_on(WebKitWebContext* context);
  [[nodiscard]] platform::LocalResponse answer(std::string_view path) const;

 private:
  std::string scheme_;
  Serve serve_;
};

}  // namespace shell::gtk
