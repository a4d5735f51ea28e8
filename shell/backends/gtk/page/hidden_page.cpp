#include "page/hidden_page.hpp"

#include <array>
#include <memory>
#include <string_view>

#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// WebKit already aligns a hidden page's timers to one wake-up a second and suspends its CSS
// animations; both are asked for anyway, since a tray application spends most of the day
// hidden and must not depend on a default.
constexpr std::array<std::string_view, 2> kHiddenPageFeatures = {
    "HiddenPageDOMTimerThrottling",
    "HiddenPageCSSAnimationSuspension",
};
// Lets the alignment grow with the time spent hidden, as browsers do for background tabs.
constexpr std::string_view kIncreasingThrottling = "HiddenPageDOMTimerThrottlingAutoIncreases";
// The alignment grows for a while before it needs more than the 20 s one view allows, so the
// blank pages that let it go further come some time after the window is hidden: a window
// hidden for a moment never pays for them, nor does the page's commit on screen.
constexpr guint kStandInDelaySeconds = 20;

using FeatureList = std::unique_ptr<WebKitFeatureList, ReleaseWith<&webkit_feature_list_unref>>;

WebKitFeature* find_feature(const FeatureList& features, std::string_view identifier) {
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (webkit_feature_get_identifier(feature) == identifier) return feature;
  }
  return nullptr;
}

// A blank page in `view`'s web process, with its own settings and content, that asks for
// the increasing alignment.
OwnedObject<WebKitWebView> stand_in_beside(WebKitWebView* view, WebKitFeature* increasing) {
  OwnedObject<WebKitWebView> stand_in =
      sink_object(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, nullptr)));
  webkit_settings_set_feature_enabled(webkit_web_view_get_settings(stand_in.get()), increasing, TRUE);
  webkit_web_view_load_uri(stand_in.get(), "about:blank");
  return stand_in;
}

}  // namespace

QuietWhenHidden::QuietWhenHidden(WebKitWebView* view) : view_(view), view_signals_(view) {
  const FeatureList features(webkit_settings_get_all_features());
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  for (const std::string_view identifier : kHiddenPageFeatures) {
    if (WebKitFeature* feature = find_feature(features, identifier)) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  view_signals_.connect("load-changed", &QuietWhenHidden::on_load_changed, this);
  view_signals_.connect("unmap", &QuietWhenHidden::on_unmap, this);
  view_signals_.connect("map", &QuietWhenHidden::on_map, this);
}

void QuietWhenHidden::make_stand_ins() {
  const FeatureList features(webkit_settings_get_all_features());
  WebKitFeature* increasing = find_feature(features, kIncreasingThrottling);
  if (increasing == nullptr) return;
  // The new blank pages are made before the old ones go, so the limit never falls between.
  for (OwnedObject<WebKitWebView>& stand_in : stand_ins_) {
    stand_in = stand_in_beside(view_, increasing);
  }
}

void QuietWhenHidden::on_unmap(GtkWidget* /*view*/, gpointer self) {
  auto* quiet = static_cast<QuietWhenHidden*>(self);
  if (quiet->stand_ins_.front() || is_pending(quiet->stand_ins_due_)) return;
  quiet->stand_ins_due_ = attach_source(
      g_timeout_source_new_seconds(kStandInDelaySeconds), G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        call_guarded("making the hidden page's stand-ins",
                     [data] { static_cast<QuietWhenHidden*>(data)->make_stand_ins(); });
        return G_SOURCE_REMOVE;
      },
      quiet);
}

void QuietWhenHidden::on_map(GtkWidget* /*view*/, gpointer self) {
  static_cast<QuietWhenHidden*>(self)->stand_ins_due_.reset();
}

// How far the alignment may grow is not part of a page's settings: WebKit sends it to the
// web processes that exist when a view turns the increase on or off, and a process started
// later (the first load's, one after a crash or a swap) never hears of it and stays at one
// wake-up a second. Turning the increase off and on again once the page is committed sends
// it to the page's process, whichever it is.
void QuietWhenHidden::on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self) {
  if (load_event != WEBKIT_LOAD_COMMITTED) return;
  const FeatureList features(webkit_settings_get_all_features());
  WebKitFeature* increasing = find_feature(features, kIncreasingThrottling);
  if (increasing == nullptr) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_feature_enabled(settings, increasing, FALSE);
  webkit_settings_set_feature_enabled(settings, increasing, TRUE);
  // Blank pages made for the page before may hold on to its process. A page committed
  // hidden (a start at login) has its own at once; one on screen, once it is hidden.
  auto* quiet = static_cast<QuietWhenHidden*>(self);
  if (gtk_widget_get_mapped(GTK_WIDGET(view)) != FALSE) {
    for (OwnedObject<WebKitWebView>& stand_in : quiet->stand_ins_)
      stand_in.reset();
  } else {
    quiet->stand_ins_due_.reset();
    quiet->make_stand_ins();
  }
}

}  // namespace shell::gtk
