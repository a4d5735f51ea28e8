#include "page/top_frame_filter.hpp"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include <glib/gstdio.h>

namespace shell::gtk {
namespace {

TopFrameOrigin origin_of(const std::string& address) {
  const OwnedSecurityOrigin origin(webkit_security_origin_new_for_uri(address.c_str()));
  if (!origin) return {};
  const char* scheme = webkit_security_origin_get_protocol(origin.get());
  const char* host = webkit_security_origin_get_host(origin.get());
  const guint16 port = webkit_security_origin_get_port(origin.get());
  TopFrameOrigin found{scheme != nullptr ? scheme : "", host != nullptr ? host : "", std::nullopt};
  // WebKit gives an IPv6 host without the brackets that its addresses show.
  if (found.host.find(':') != std::string::npos) found.host = "[" + found.host + "]";
  if (port != 0) found.port = port;
  return found;
}

// Each source is compiled under a name of its own, so that windows on different origins
// never write the same file.
std::string identifier_of(std::string_view source) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : source) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  char text[32];
  std::snprintf(text, sizeof text, "top-frame-%016" PRIx64, hash);
  return text;
}

void remove_folder(const std::string& folder) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const char* name = g_dir_read_name(dir)) {
      const OwnedText path(g_build_filename(folder.c_str(), name, nullptr));
      g_remove(path.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(folder.c_str());
}

}  // namespace

void stop_preconnecting_to_links(WebKitSettings* settings) {
  const std::unique_ptr<WebKitFeatureList, ReleaseWith<&webkit_feature_list_unref>> features(
      webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "LinkPreconnect") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
}

TopFrameFilter::TopFrameFilter(WebKitUserContentManager* content, WebKitWebContext* context,
                               const std::string& window_address)
    : content_(content), cancellable_(g_cancellable_new()), origin_(origin_of(window_address)) {
  const char* cache = webkit_website_data_manager_get_base_cache_directory(
      webkit_web_context_get_website_data_manager(context));
  std::string folder;
  if (cache != nullptr) {
    folder = std::string(cache) + "/top-frame-rules";
  } else {
    const OwnedText made(g_dir_make_tmp("shell-top-frame-XXXXXX", nullptr));
    if (made) folder = own_folder_ = made.get();
  }
  if (folder.empty()) {
    std::fprintf(stderr,
                 "shell-gtk: no folder for the top frame's rules: its navigations are checked late\n");
    compiling_ = false;
    return;
  }
  store_.reset(webkit_user_content_filter_store_new(folder.c_str()));
  // WebKit compiles these few rules in 2 to 4 ms on a thread of its own, but asking it to
  // takes this thread 1 to 6 ms: asked once the window's first load has started, so the web
  // process starts that much sooner. The answer comes once start-up leaves the thread free,
  // some 100 ms later.
  start_ = attach_source(g_idle_source_new(), G_PRIORITY_DEFAULT, &TopFrameFilter::on_start, this);
}

gboolean TopFrameFilter::on_start(gpointer self) {
  auto* owner = static_cast<TopFrameFilter*>(self);
  const std::string source = top_frame_rules(owner->origin_);
  const OwnedBytes bytes(g_bytes_new(source.data(), source.size()));
  webkit_user_content_filter_store_save(owner->store_.get(), identifier_of(source).c_str(), bytes.get(),
                                        owner->cancellable_.get(), &TopFrameFilter::on_compiled, owner);
  return G_SOURCE_REMOVE;
}

TopFrameFilter::~TopFrameFilter() {
  g_cancellable_cancel(cancellable_.get());
  for (const auto& decision : waiting_) {
    webkit_policy_decision_ignore(decision.get());
  }
  if (!own_folder_.empty()) remove_folder(own_folder_);
}

void TopFrameFilter::use_when_guarded(WebKitPolicyDecision* decision) {
  if (compiling_) {
    waiting_.push_back(share_object(decision));
  } else {
    webkit_policy_decision_use(decision);
  }
}

bool TopFrameFilter::lets_through(const std::string& uri) const {
  const TopFrameOrigin target = origin_of(uri);
  return !origin_.scheme.empty() && target.scheme == origin_.scheme && target.host == origin_.host &&
         target.port == origin_.port;
}

bool TopFrameFilter::blocked(const GError* error) {
  // The policy error WebKit gives a load that content rules blocked; its public list of
  // policy errors does not name it.
  constexpr int kBlockedByContentRules = 104;
  return g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentRules) != FALSE;
}

void TopFrameFilter::on_compiled(GObject* store, GAsyncResult* result, gpointer self) {
  GError* failure = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &failure);
  // Cancelled only by the destructor: `self` is gone.
  if (g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE) {
    g_error_free(failure);
    return;
  }
  auto* owner = static_cast<TopFrameFilter*>(self);
  if (filter == nullptr) {
    std::fprintf(
        stderr,
        "shell-gtk: the top frame's rules could not be compiled (%s): its navigations are checked late\n",
        take_error_message(failure, "no reason given").c_str());
  }
  owner->install(filter);
}

void TopFrameFilter::install(WebKitUserContentFilter* filter) {
  compiling_ = false;
  if (filter != nullptr) {
    webkit_user_content_manager_add_filter(content_, filter);
    webkit_user_content_filter_unref(filter);
  }
  for (const auto& decision : std::exchange(waiting_, {})) {
    webkit_policy_decision_use(decision.get());
  }
}

}  // namespace shell::gtk
