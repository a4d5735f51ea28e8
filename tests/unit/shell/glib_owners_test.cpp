// The backend's owners of signal handlers and main-loop sources: once an owner goes,
// nothing it held calls back, and nothing is given back twice or to an instance that
// already dropped it (GLib says so in a warning, which fails the test here).

#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/signals.hpp"
#include "platform/sources.hpp"

namespace shell::gtk {
namespace {

class GlibOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    warnings_seen = 0;
    previous_ = g_log_set_default_handler(&GlibOwners::count_warning, nullptr);
  }
  void TearDown() override {
    g_log_set_default_handler(previous_, nullptr);
    EXPECT_EQ(warnings_seen, 0) << "GLib warned about an id given back";
  }

  // Runs what the default main context has ready, a few rounds, without waiting.
  static void run_ready() {
    for (int round = 0; round < 5; ++round)
      g_main_context_iteration(nullptr, FALSE);
  }

  static void activate(GSimpleAction* action) { g_action_activate(G_ACTION(action), nullptr); }

  static void on_activate(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer calls) {
    ++*static_cast<int*>(calls);
  }

  static gboolean count_once(gpointer calls) {
    ++*static_cast<int*>(calls);
    return G_SOURCE_REMOVE;
  }

 private:
  static void count_warning(const gchar* /*domain*/, GLogLevelFlags level, const gchar* /*message*/,
                            gpointer /*data*/) {
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) ++warnings_seen;
  }

  static inline int warnings_seen = 0;
  GLogFunc previous_ = nullptr;
};

TEST_F(GlibOwners, HandlersStopWhenTheirOwnerGoesOrLetsGoEarly) {
  const OwnedObject<GSimpleAction> action(g_simple_action_new("act", nullptr));
  int calls = 0;
  {
    SignalHandlers handlers(action.get());
    handlers.connect("activate", &GlibOwners::on_activate, &calls);
    activate(action.get());
    EXPECT_EQ(calls, 1);
  }
  activate(action.get());
  EXPECT_EQ(calls, 1);

  SignalHandlers early(action.get());
  early.connect("activate", &GlibOwners::on_activate, &calls);
  early.disconnect();
  activate(action.get());
  EXPECT_EQ(calls, 1);
}

TEST_F(GlibOwners, AMovedOwnerKeepsTheHandlersAndGivesThemBackOnce) {
  const OwnedObject<GSimpleAction> action(g_simple_action_new("act", nullptr));
  int calls = 0;
  std::vector<SignalHandlers> owners;
  {
    SignalHandlers first(action.get());
    first.connect("activate", &GlibOwners::on_activate, &calls);
    owners.push_back(std::move(first));
  }
  owners.reserve(8);  // moves it once more
  activate(action.get());
  EXPECT_EQ(calls, 1);
  owners.clear();
  activate(action.get());
  EXPECT_EQ(calls, 1);
}

TEST_F(GlibOwners, AnInstanceThatWentFirstTookItsHandlersWithIt) {
  int calls = 0;
  auto* finalized = g_simple_action_new("act", nullptr);
  SignalHandlers of_finalized(finalized);
  of_finalized.connect("activate", &GlibOwners::on_activate, &calls);
  g_object_unref(finalized);

  // Disposed but still referenced, as a destroyed widget that something still holds.
  const OwnedObject<GSimpleAction> disposed(g_simple_action_new("act", nullptr));
  SignalHandlers of_disposed(disposed.get());
  of_disposed.connect("activate", &GlibOwners::on_activate, &calls);
  g_object_run_dispose(G_OBJECT(disposed.get()));
  of_disposed.disconnect();
  EXPECT_EQ(calls, 0);
}

TEST_F(GlibOwners, ASourceIsRemovedWithItsOwnerAndEndsOnItsOwn) {
  int calls = 0;
  {
    const OwnedSource pending = attach_source(g_idle_source_new(), G_PRIORITY_DEFAULT, &count_once, &calls);
    EXPECT_TRUE(is_pending(pending));
  }
  run_ready();
  EXPECT_EQ(calls, 0);

  const OwnedSource ran = attach_source(g_idle_source_new(), G_PRIORITY_DEFAULT, &count_once, &calls);
  run_ready();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(is_pending(ran));
  EXPECT_FALSE(is_pending(OwnedSource()));
}

}  // namespace
}  // namespace shell::gtk
