/*
 * Answers a page's print request with a GTK print dialog that returns to the main loop instead of
 * blocking. Clicks and keys in the view are noted in requests_, which then decides whether a
 * request may open the dialog. The WebKit operation is held while the dialog is open; an OK
 * response hands it the chosen settings and page setup and starts it, and every response closes
 * the dialog.
 */
#include "window/print_dialog.hpp"

#include <utility>

#include <gtk/gtkunixprint.h>

#include "platform/signals.hpp"
#include "process/exception_wall.hpp"
#include "window/dialog_quit_key.hpp"

namespace shell::gtk {

PrintDialog::PrintDialog(GtkWindow* window, WebKitWebView* view, const WindowTexts& texts,
                         platform::WindowEvents& events)
    : window_(window), view_(view), events_(events), title_(texts.print_title) {
  view_signals_.connect("print", &PrintDialog::on_print, this);
  // The clicks and keys the page gets: a print() they lead to is the user's.
  view_signals_.connect("button-press-event", &PrintDialog::on_user_input, this);
  view_signals_.connect("key-press-event", &PrintDialog::on_user_input, this);
}

PrintDialog::~PrintDialog() {
  close();
}

// FALSE lets the event go on to the page; only its time is noted.
gboolean PrintDialog::on_user_input(GtkWidget* /*view*/, GdkEvent* /*event*/, gpointer self) {
  static_cast<PrintDialog*>(self)->requests_.user_input(PrintRequests::Clock::now());
  return FALSE;
}

// Always handled here: a request that may not open the dialog is dropped.
gboolean PrintDialog::on_print(WebKitWebView* /*view*/, WebKitPrintOperation* operation, gpointer self) {
  auto* printing = static_cast<PrintDialog*>(self);
  if (printing->requests_.may_open(PrintRequests::Clock::now())) {
    call_guarded("opening the print dialog", [&] { printing->open(operation); });
  }
  // Returned whether or not a dialog was opened, TRUE keeps WebKit from showing its own.
  return TRUE;
}

// What WebKit's own dialog offers, with its settings as the starting point.
void PrintDialog::open(WebKitPrintOperation* operation) {
  // Held because the response comes only after this signal's handler has returned.
  operation_ = share_object(operation);
  auto* dialog =
      GTK_PRINT_UNIX_DIALOG(gtk_print_unix_dialog_new(title_.empty() ? nullptr : title_.c_str(), window_));
  // These are the options the application side can carry out; one left out would be offered only
  // where the printing system handles it itself.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, static_cast<GtkPrintCapabilities>(
                  GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                  GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_COPIES |
                  GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE |
                  GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS));
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation)) {
    gtk_print_unix_dialog_set_settings(dialog, settings);
  }
  if (GtkPageSetup* page_setup = webkit_print_operation_get_page_setup(operation)) {
    gtk_print_unix_dialog_set_page_setup(dialog, page_setup);
  }
  dialog_ = GTK_WIDGET(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog_), TRUE);
  pass_quit_key(dialog_, events_);
  dialog_signals_.emplace(dialog_).connect("response", &PrintDialog::on_response, this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

// Cancelling or closing the dialog arrives here too, as a response other than OK, and prints
// nothing.
void PrintDialog::on_response(GtkDialog* dialog, gint response, gpointer self) {
  auto* printing = static_cast<PrintDialog*>(self);
  if (response == GTK_RESPONSE_OK) {
    call_guarded("printing", [&] {
      auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
      // The settings name the printer chosen; WebKit keeps the operation until the job is done.
      const OwnedObject<GtkPrintSettings> settings(gtk_print_unix_dialog_get_settings(print_dialog));
      WebKitPrintOperation* operation = printing->operation_.get();
      webkit_print_operation_set_print_settings(operation, settings.get());
      // Unlike the settings, which come with a reference of their own to release, the page setup
      // still belongs to the dialog, so it is used before close() destroys that.
      webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(print_dialog));
      webkit_print_operation_print(operation);
    });
  }
  printing->close();
}

// Runs after a response and again from the destructor; the null check makes the second call do
// nothing, so requests_ hears of each closing once. The handlers are dropped while the dialog
// still exists, and dialog_ is cleared before the destroy begins.
void PrintDialog::close() {
  if (dialog_ == nullptr) return;
  dialog_signals_.reset();
  gtk_widget_destroy(std::exchange(dialog_, nullptr));
  operation_.reset();
  requests_.dialog_closed(PrintRequests::Clock::now());
}

}  // namespace shell::gtk
