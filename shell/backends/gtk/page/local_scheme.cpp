/*
 * Turns requests for a custom URI scheme into in-memory responses produced by a callback. `create`
 * checks the name and builds the object, and `serve_on` then hands WebKit a raw pointer to it.
 * Each request comes back through that pointer to `answer_request`, which gets the status, type
 * and body from `answer` and finishes the request.
 */
#include "page/local_scheme.hpp"

#include <algorithm>
#include <cctype>

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// WebKit hands scheme names to the URL parser, which only accepts these characters.
bool is_valid_scheme(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
    return false;
  }
  // The first character is tested again here, so capitals fail everywhere: "app+1" passes, "App"
  // stops at its "A", and "1app" has already failed above.
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::islower(u) != 0 || std::isdigit(u) != 0 || c == '+' || c == '-' || c == '.';
  });
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const LocalScheme*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root.
  const platform::LocalResponse response = scheme->answer(path != nullptr ? path : "/");

  // `g_bytes_new` copies the body, so the stream can still be read after `response` is gone.
  const OwnedBytes body(g_bytes_new(response.body.data(), response.body.size()));
  const OwnedObject<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  const OwnedObject<WebKitURISchemeResponse> reply(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
  if (!response.mime_type.empty()) {
    webkit_uri_scheme_response_set_content_type(reply.get(), response.mime_type.c_str());
  }
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

Result<std::unique_ptr<LocalScheme>> LocalScheme::create(std::string scheme, Serve serve) {
  if (!is_valid_scheme(scheme)) {
    return make_error("\"" + scheme + "\" is not a valid URI scheme name");
  }
  // An exact comparison is enough, because the check above has already refused capitals.
  static constexpr std::string_view kReserved[] = {"http", "https", "file", "data",
                                                   "blob", "about", "ws",   "wss"};
  if (std::find(std::begin(kReserved), std::end(kReserved), scheme) != std::end(kReserved)) {
    return make_error("the scheme \"" + scheme + "\" belongs to the web view");
  }
  return std::make_unique<LocalScheme>(std::move(scheme), std::move(serve));
}

void LocalScheme::serve_on(WebKitWebContext* context) {
  // WebKit cannot unregister a scheme; the platform keeps this object until it ends, and
  // by then every web view that could ask for a page is gone.
  webkit_web_context_register_uri_scheme(context, scheme_.c_str(), &answer_request, this, nullptr);
}

platform::LocalResponse LocalScheme::answer(std::string_view path) const {
  // This runs inside a C callback from WebKit, through which no exception from `serve_` may
  // unwind.
  platform::LocalResponse failure{500, "text/plain", "the page could not be produced"};
  return call_guarded("serving a local page", failure, [&] { return serve_(path); });
}

}  // namespace shell::gtk
