/*
 * Reacts to the death of the page's web process. Each crash is reported to a policy object, which
 * chooses between reloading at once and showing a notice with a button. The button and the
 * window's own reload both go through one method that resets the policy, hides the notice and
 * loads the page again.
 */
#include "page/crash_recovery.hpp"

#include "platform/signals.hpp"

namespace shell::gtk {

CrashRecovery::CrashRecovery(WebKitWebView* view, const WindowTexts& texts)
    : view_(view),
      notice_(sink_object(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12))),
      button_(gtk_button_new_with_label(texts.reload_button.c_str())) {
  GtkWidget* notice = notice_.get();
  gtk_style_context_add_class(gtk_widget_get_style_context(notice), "shell-notice");
  gtk_widget_set_halign(notice, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice, GTK_ALIGN_CENTER);
  GtkWidget* label = gtk_label_new(texts.crashed_notice.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_box_pack_start(GTK_BOX(notice), label, FALSE, FALSE, 0);
  gtk_widget_set_halign(button_, GTK_ALIGN_CENTER);
  // Packing makes the box the owner of the button, so button_ is a borrowed pointer that lasts as
  // long as the notice keeps its child.
  gtk_box_pack_start(GTK_BOX(notice), button_, FALSE, FALSE, 0);
  gtk_widget_show(label);
  gtk_widget_show(button_);
  // A gtk_widget_show_all on the window would otherwise reveal the notice. The children were shown
  // one by one above, so showing the box later is enough.
  gtk_widget_set_no_show_all(notice, TRUE);
  // A screen reader speaks an alert as it appears, not only when the user reaches it.
  AtkObject* accessible = gtk_widget_get_accessible(notice);
  atk_object_set_role(accessible, ATK_ROLE_ALERT);
  atk_object_set_name(accessible, texts.crashed_notice.c_str());

  view_signals_.connect("web-process-terminated", &CrashRecovery::on_terminated, this);
  button_signals_.connect("clicked", &CrashRecovery::on_reload_clicked, this);
}

void CrashRecovery::reload_for_user(bool bypass_cache) {
  policy_.user_reloaded();
  gtk_widget_hide(notice_.get());
  // The focus returns to the page, since the button that may have held it has just been hidden.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  if (bypass_cache) {
    webkit_web_view_reload_bypass_cache(view_);
  } else {
    webkit_web_view_reload(view_);
  }
}

void CrashRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer self) {
  // The shell never ends a web process itself; only a crash or the memory limit does.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* recovery = static_cast<CrashRecovery*>(self);
  if (recovery->policy_.crashed(CrashPolicy::Clock::now()) == CrashPolicy::Decision::reload) {
    webkit_web_view_reload(view);
    return;
  }
  // The notice is shown before its button takes the focus, so that the keyboard alone can ask for
  // the reload.
  gtk_widget_show(recovery->notice_.get());
  gtk_widget_grab_focus(recovery->button_);
}

void CrashRecovery::on_reload_clicked(GtkButton* /*button*/, gpointer self) {
  static_cast<CrashRecovery*>(self)->reload_for_user(false);
}

}  // namespace shell::gtk
