#pragma once

// Owners for the toolkit's reference-counted and heap-allocated C objects, so that each
// reference the backend holds is let go of by the scope or the C++ object that holds it.
// A pointer that GTK takes over (a floating reference a container sinks, signal data
// freed by a destroy notification) stays raw: GTK frees it, not an owner.

#include <memory>
#include <string>
#include <string_view>

#include <glib-object.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Calls `release` on the pointer it is given; the deleter of every owner below.
template <auto release>
struct ReleaseWith {
  template <class T>
  void operator()(T* pointer) const {
    release(pointer);
  }
};

// One reference to a GObject (or any type derived from it).
template <class T>
using OwnedObject = std::unique_ptr<T, ReleaseWith<&g_object_unref>>;

using OwnedVariant = std::unique_ptr<GVariant, ReleaseWith<&g_variant_unref>>;
using OwnedBytes = std::unique_ptr<GBytes, ReleaseWith<&g_bytes_unref>>;
using OwnedError = std::unique_ptr<GError, ReleaseWith<&g_error_free>>;
// A list whose cells are the caller's; the items in them are not.
using OwnedList = std::unique_ptr<GList, ReleaseWith<&g_list_free>>;
// A string GLib allocated and the caller must g_free.
using OwnedText = std::unique_ptr<gchar, ReleaseWith<&g_free>>;

using OwnedSecurityOrigin = std::unique_ptr<WebKitSecurityOrigin, ReleaseWith<&webkit_security_origin_unref>>;
using OwnedUserScript = std::unique_ptr<WebKitUserScript, ReleaseWith<&webkit_user_script_unref>>;

// The message of the error a call reported through `failure`, which this frees, or
// `otherwise` when the call reported none.
inline std::string take_error_message(GError* failure, std::string_view otherwise) {
  const OwnedError error(failure);
  return error ? std::string(error->message) : std::string(otherwise);
}

// Adds a reference to `object` and owns it.
template <class T>
OwnedObject<T> share_object(T* object) {
  return OwnedObject<T>(static_cast<T*>(g_object_ref(object)));
}

// Owns a newly made widget that no container holds yet: its floating reference becomes
// this owner's, so the widget lives on when a container it was packed in lets it go.
template <class T>
OwnedObject<T> sink_object(T* floating) {
  return OwnedObject<T>(static_cast<T*>(g_object_ref_sink(floating)));
}

}  // namespace shell::gtk
