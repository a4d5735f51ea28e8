/*
 * Shows what a page's scripts ask as a GTK message dialog of the window and hands the user's
 * answer back to WebKit. The signal handler only opens the dialog and returns, so the main loop
 * goes on while the page waits; the dialog's response later leads to answer(), which settles the
 * request and takes the dialog down. A non-null request_ means that a dialog is up, and it is what
 * keeps a second one from opening. The destructor goes through answer() too, so no page is left
 * waiting.
 */
#include "window/script_dialogs.hpp"

#include <utility>

#include "platform/signals.hpp"
#include "process/exception_wall.hpp"
#include "window/dialog_quit_key.hpp"

namespace shell::gtk {

ScriptDialogs::ScriptDialogs(GtkWindow* window, WebKitWebView* view, WindowTexts texts,
                             platform::WindowEvents& events)
    : window_(window), view_(view), events_(events), texts_(std::move(texts)) {
  view_signals_.connect("script-dialog", &ScriptDialogs::on_script_dialog, this);
}

ScriptDialogs::~ScriptDialogs() {
  // A dialog still up counts as cancelled; with none up this returns at once.
  answer(GTK_RESPONSE_CANCEL);
}

gboolean ScriptDialogs::on_script_dialog(WebKitWebView* /*view*/, WebKitScriptDialog* request,
                                         gpointer self) {
  auto* dialogs = static_cast<ScriptDialogs*>(self);
  // A page waits for its dialog, so a second one at once is a page's other frame or process:
  // handled without a reference, WebKit answers it as dismissed.
  if (dialogs->request_ == nullptr) {
    call_guarded("opening a page's dialog", [&] { dialogs->open(request); });
  }
  // TRUE tells WebKit that the request is dealt with here, so it shows no dialog of its own.
  return TRUE;
}

void ScriptDialogs::open(WebKitScriptDialog* request) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  // Only what the page says, as plain text; before leaving, the application's own question.
  const char* message =
      leaving ? texts_.leave_page_question.c_str() : webkit_script_dialog_get_message(request);
  // The page's words go through "%s", so a percent sign in them is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", message != nullptr ? message : "");
  // A window given no words for its dialogs lends them its own title.
  const char* title =
      texts_.dialog_title.empty() ? gtk_window_get_title(window_) : texts_.dialog_title.c_str();
  gtk_window_set_title(GTK_WINDOW(dialog), title != nullptr ? title : "");
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      gtk_dialog_add_button(GTK_DIALOG(dialog), texts_.ok_button.c_str(), GTK_RESPONSE_OK);
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      gtk_dialog_add_button(GTK_DIALOG(dialog), texts_.cancel_button.c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), texts_.ok_button.c_str(), GTK_RESPONSE_OK);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      gtk_dialog_add_button(GTK_DIALOG(dialog), texts_.stay_button.c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), texts_.leave_button.c_str(), GTK_RESPONSE_OK);
      break;
  }
  // Enter gives GTK_RESPONSE_OK, which on the question before leaving is the leave button.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry_ = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry_), webkit_script_dialog_prompt_get_default_text(request));
    // Enter inside the entry presses the default button, so it accepts the prompt with the text
    // typed.
    gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry_, FALSE,
                     FALSE, 0);
    // Presenting the dialog shows the dialog itself, not a child added to it, so the entry needs
    // its own call.
    gtk_widget_show(entry_);
  }
  // This reference keeps the request open after the signal handler has returned; answer() gives it
  // back.
  request_ = webkit_script_dialog_ref(request);
  dialog_ = dialog;
  pass_quit_key(dialog_, events_);
  dialog_signals_.emplace(dialog_).connect("response", &ScriptDialogs::on_response, this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void ScriptDialogs::on_response(GtkDialog* /*dialog*/, gint response, gpointer self) {
  auto* dialogs = static_cast<ScriptDialogs*>(self);
  call_guarded("answering a page's dialog", [&] { dialogs->answer(response); });
}

void ScriptDialogs::answer(gint response) {
  if (request_ == nullptr) return;
  // Cleared before anything else happens, so a further call while this one is at work finds no
  // request and returns.
  WebKitScriptDialog* request = std::exchange(request_, nullptr);
  // Whatever is not OK is a refusal: the cancel button, but also Escape or the dialog's close
  // button, which GTK reports as GTK_RESPONSE_DELETE_EVENT.
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(request, accepted ? TRUE : FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A prompt left without OK answers null, which is what WebKit gives when no text is set.
      if (accepted) webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(GTK_ENTRY(entry_)));
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(request);
  webkit_script_dialog_unref(request);
  // The handlers go before the widget they are attached to, and the entry's text has been read by
  // now, since the entry dies with the dialog.
  dialog_signals_.reset();
  gtk_widget_destroy(std::exchange(dialog_, nullptr));
  entry_ = nullptr;
}

}  // namespace shell::gtk
