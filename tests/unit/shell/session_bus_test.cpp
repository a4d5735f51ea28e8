// The backend's session-bus owner on a private bus of the test's own, with a second
// connection standing for the other programs on it: what each registration gives back
// when it goes is what those programs can see.

#include "dbus/session_bus.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/owned.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kInterface = "test.Bus";
constexpr const char* kPath = "/test/bus";

// Turns the main loop until `done` holds, for at most five seconds.
bool wait_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + gint64{5} * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

class SessionBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_test_dbus_up(daemon_.get());
    peer_.reset(g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(daemon_.get()),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    ASSERT_TRUE(peer_);
    ASSERT_TRUE(bus_->connection());
  }

  // The bus's singleton connection must be gone before the daemon goes down.
  void TearDown() override {
    bus_.reset();
    peer_.reset();
    g_test_dbus_down(daemon_.get());
  }

  // Sent by the other program, heard by every subscription that matches.
  void peer_emits(const char* member) {
    ASSERT_NE(
        g_dbus_connection_emit_signal(peer_.get(), nullptr, kPath, kInterface, member, nullptr, nullptr),
        FALSE);
  }

  // Asks the bus itself, as the other program, whether anyone holds `name`.
  bool peer_sees_owner(const char* name) {
    const OwnedVariant reply(g_dbus_connection_call_sync(
        peer_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
  }

  OwnedObject<GTestDBus> daemon_{g_test_dbus_new(G_TEST_DBUS_NONE)};
  OwnedObject<GDBusConnection> peer_;
  std::shared_ptr<SessionBus> bus_ = std::make_shared<SessionBus>();
};

// Counts the signals of one member; a second subscription, to "Marker", tells when a
// signal sent after the counted ones has been delivered, so a signal that was not counted
// is known not to be on its way any more.
struct Counted {
  int heard = 0;
  int markers = 0;
  BusRegistration counted;
  BusRegistration marker;

  Counted(SessionBus& bus, const SessionBus::Signal& signal)
      : counted(bus.subscribe(SignalMatch{nullptr, kInterface, "Ping", kPath}, "a test signal", signal)),
        marker(bus.subscribe(SignalMatch{nullptr, kInterface, "Marker", kPath}, "a test marker",
                             [this](const char*, const char*, GVariant*) { ++markers; })) {}
};

TEST_F(SessionBusTest, ASubscriptionHearsItsSignalsUntilItsRegistrationGoes) {
  Counted counter(*bus_, [&counter](const char* member, const char* path, GVariant*) {
    EXPECT_STREQ(member, "Ping");
    EXPECT_STREQ(path, kPath);
    ++counter.heard;
  });
  ASSERT_TRUE(counter.counted.active());
  peer_emits("Ping");
  ASSERT_TRUE(wait_until([&] { return counter.heard == 1; }));

  counter.counted.reset();
  EXPECT_FALSE(counter.counted.active());
  peer_emits("Ping");
  peer_emits("Marker");
  ASSERT_TRUE(wait_until([&] { return counter.markers == 1; }));
  EXPECT_EQ(counter.heard, 1);
}

TEST_F(SessionBusTest, AMovedRegistrationIsGivenBackOnceByItsNewOwner) {
  Counted counter(*bus_, [&counter](const char*, const char*, GVariant*) { ++counter.heard; });
  BusRegistration moved = std::move(counter.counted);
  counter.counted.reset();  // the moved-from owner has nothing left to give back
  peer_emits("Ping");
  ASSERT_TRUE(wait_until([&] { return counter.heard == 1; }));

  BusRegistration assigned;
  assigned = std::move(moved);
  assigned = BusRegistration();
  peer_emits("Ping");
  peer_emits("Marker");
  ASSERT_TRUE(wait_until([&] { return counter.markers == 1; }));
  EXPECT_EQ(counter.heard, 1);
}

// A handler that throws must not unwind through GIO's C frames: the report goes to standard
// error and the next signal is heard as before.
TEST_F(SessionBusTest, AHandlerThatThrowsLeavesTheSubscriptionWorking) {
  Counted counter(*bus_, [&counter](const char*, const char*, GVariant*) {
    ++counter.heard;
    throw std::runtime_error("a handler's own failure");
  });
  peer_emits("Ping");
  peer_emits("Ping");
  EXPECT_TRUE(wait_until([&] { return counter.heard == 2; }));
}

void answer_echo(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 GDBusMethodInvocation* invocation, gpointer) {
  g_dbus_method_invocation_return_value(invocation, g_variant_ref(parameters));
}

TEST_F(SessionBusTest, AnExportedObjectAnswersOnlyWhileItsRegistrationLives) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      R"(<node><interface name="test.Bus"><method name="Echo">
           <arg type="s" direction="in"/><arg type="s" direction="out"/></method></interface></node>)",
      nullptr);
  ASSERT_NE(node, nullptr);
  static const GDBusInterfaceVTable kVtable{&answer_echo, nullptr, nullptr, {}};
  auto object = bus_->export_object(kPath, node->interfaces[0], kVtable, nullptr);
  ASSERT_TRUE(object) << object.error().description;
  const char* own_name = g_dbus_connection_get_unique_name(bus_->connection().value());

  // The answer comes in the main loop, which also serves the exported object.
  struct Answer {
    bool came = false;
    std::string text;  // empty for an error
  };
  const auto echo = [&] {
    Answer answer;
    g_dbus_connection_call(
        peer_.get(), own_name, kPath, kInterface, "Echo", g_variant_new("(s)", "bonjour"),
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answered = static_cast<Answer*>(data);
          const OwnedVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
          if (reply) {
            const char* text = nullptr;
            g_variant_get(reply.get(), "(&s)", &text);
            answered->text = text;
          }
          answered->came = true;
        },
        &answer);
    EXPECT_TRUE(wait_until([&] { return answer.came; }));
    return answer.text;
  };
  EXPECT_EQ(echo(), "bonjour");

  // Exporting the same path twice is refused, and says so.
  auto again = bus_->export_object(kPath, node->interfaces[0], kVtable, nullptr);
  ASSERT_FALSE(again);
  EXPECT_FALSE(again.error().description.empty());

  object.value().reset();
  EXPECT_EQ(echo(), "");
  g_dbus_node_info_unref(node);
}

TEST_F(SessionBusTest, AnOwnedNameIsHeldThenGivenBack) {
  std::optional<bool> held;
  BusRegistration name = bus_->own_name("test.Owned", "a test name", [&](bool now) { held = now; });
  ASSERT_TRUE(wait_until([&] { return held.has_value(); }));
  EXPECT_TRUE(*held);
  EXPECT_TRUE(peer_sees_owner("test.Owned"));

  name.reset();
  EXPECT_TRUE(wait_until([&] { return !peer_sees_owner("test.Owned"); }));
}

TEST_F(SessionBusTest, AWatchedNameReportsItsOwnerComingAndGoing) {
  std::optional<bool> owned;
  BusRegistration watch = bus_->watch_name("test.Watched", "a test watch", [&](bool now) { owned = now; });
  ASSERT_TRUE(wait_until([&] { return owned.has_value(); }));
  EXPECT_FALSE(*owned);

  owned.reset();
  const guint peer_name = g_bus_own_name_on_connection(
      peer_.get(), "test.Watched", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wait_until([&] { return owned == true; }));
  g_bus_unown_name(peer_name);
  EXPECT_TRUE(wait_until([&] { return owned == false; }));
}

// One answer per call: the reply, or an error; none for a call cancelled on its way.
TEST_F(SessionBusTest, ACallIsAnsweredOnceUnlessCancelled) {
  struct Case {
    const char* destination;
    bool cancel;
    bool replied;
    bool failed;
  };
  const Case cases[] = {
      {"org.freedesktop.DBus", false, true, false},
      {"test.Nobody", false, false, true},
      {"org.freedesktop.DBus", true, false, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.destination) + (each.cancel ? ", cancelled" : ""));
    const OwnedObject<GCancellable> cancellable(g_cancellable_new());
    int answers = 0;
    bool replied = false;
    bool failed = false;
    bus_->call(MethodCall{each.destination, "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId", nullptr,
                          G_VARIANT_TYPE("(s)")},
               cancellable.get(), [&](GVariant* reply, const GError* error) {
                 ++answers;
                 replied = reply != nullptr;
                 failed = error != nullptr;
               });
    if (each.cancel) g_cancellable_cancel(cancellable.get());
    // A later call's answer comes after the earlier one's would have.
    bool marker = false;
    bus_->call(MethodCall{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId",
                          nullptr, G_VARIANT_TYPE("(s)")},
               nullptr, [&](GVariant*, const GError*) { marker = true; });
    ASSERT_TRUE(wait_until([&] { return marker; }));
    EXPECT_EQ(answers, each.cancel ? 0 : 1);
    EXPECT_EQ(replied, each.replied);
    EXPECT_EQ(failed, each.failed);
  }
}

TEST_F(SessionBusTest, ACallWaitedForGivesItsReplyOrWhyThereIsNone) {
  auto id = bus_->call_and_wait(MethodCall{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.GetId", nullptr, G_VARIANT_TYPE("(s)")});
  ASSERT_TRUE(id) << id.error().description;
  EXPECT_TRUE(g_variant_is_of_type(id.value().get(), G_VARIANT_TYPE("(s)")));

  auto nobody = bus_->call_and_wait(
      MethodCall{"test.Nobody", "/", "test.Bus.Anything", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START});
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().kind, ErrorKind::unavailable);
  EXPECT_NE(nobody.error().description.find("test.Nobody"), std::string::npos) << nobody.error().description;
}

// A session whose bus comes up after the backend: the first need finds none and says so,
// a later one connects.
TEST(SessionBusLateTest, ConnectsOnceTheBusIsThere) {
  const OwnedObject<GTestDBus> daemon(g_test_dbus_new(G_TEST_DBUS_NONE));
  g_test_dbus_unset();
  // Nor may it find the user's bus where the runtime folder would hold it.
  const std::filesystem::path runtime = std::filesystem::temp_directory_path() / "session-bus-test-runtime";
  std::filesystem::create_directories(runtime);
  g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);

  auto bus = std::make_shared<SessionBus>();
  auto none = bus->connection();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::unavailable);
  EXPECT_FALSE(none.error().description.empty());

  g_test_dbus_up(daemon.get());
  auto found = bus->connection();
  ASSERT_TRUE(found) << found.error().description;
  EXPECT_EQ(bus->connection().value(), found.value());  // kept, not asked for again
  bus.reset();
  g_test_dbus_down(daemon.get());
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace shell::gtk
