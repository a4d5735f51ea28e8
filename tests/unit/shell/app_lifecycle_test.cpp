// The application's life as the core drives it: assembly, backend loading, start, set-up
// and the orderly exit.

#include <array>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/sim/desktop.hpp"
#include "shell/url_launcher.hpp"

namespace shell {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::make_journal;
using testing::RecordingFacility;

// Keeps the simulated desktop and the journal that the loader, the facilities and the run handler
// all write to, so that a single list shows the order of their steps. The loader refers back to
// the fixture, which must therefore stay in place while a builder made from it can still load.
struct Fixture {
  sim::Desktop desktop;
  Journal journal = make_journal();

  // A loader that notes when the backend is loaded.
  PlatformLoader recording_loader() {
    // The entry is written when the loader is called, not when it is handed over, which lets a
    // test place backend loading among the assembly steps.
    return [this]() -> Result<std::unique_ptr<platform::Platform>> {
      journal->push_back("load backend");
      return desktop.make_platform();
    };
  }

  // The registration order, first and then second, is what the expected journals below rely on.
  AppBuilder builder() {
    AppBuilder builder(recording_loader(), testing::test_launch());
    builder.register_facility(std::make_unique<RecordingFacility>("first", journal));
    builder.register_facility(std::make_unique<RecordingFacility>("second", journal));
    return builder;
  }

  // Holds its own copy of the journal rather than the fixture. The exit events carry their code in
  // the text, so a request with code 3 is noted as "run exit_requested 3" and a wrong code shows
  // up as a wrong entry.
  RunEventHandler recording_run_handler() const {
    return [journal = journal](const AppHandle& /*app*/, const RunEvent& event) {
      switch (event.kind) {
        case RunEvent::Kind::ready:
          journal->push_back("run ready");
          break;
        case RunEvent::Kind::reopen:
          journal->push_back("run reopen");
          break;
        case RunEvent::Kind::exit_requested:
          journal->push_back("run exit_requested " + std::to_string(event.exit_code));
          break;
        case RunEvent::Kind::exit:
          journal->push_back("run exit " + std::to_string(event.exit_code));
          break;
      }
    };
  }
};

// Facilities start after the set-up step: its windows' pages load before anything that
// can wait.
TEST(AppLifecycle, AssemblesLoadsSetsUpAndStartsInRegistrationOrder) {
  Fixture f;
  auto builder = f.builder();
  builder.setup([journal = f.journal](const AppHandle& /*app*/) {
    journal->push_back("setup");
    return Status{};
  });
  // Building consumes the builder. Assembly and backend loading both take place inside this call,
  // which is why their entries come before "built".
  auto app = std::move(builder).build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  f.journal->push_back("built");
  // Nothing in this test asks for an exit, so the run ends when the simulated desktop has no more
  // script, and returns the code kept for that.
  EXPECT_EQ(std::move(app).value().run_until_exit(f.recording_run_handler()), sim::Desktop::kScriptEnded);
  // The ready event reaches the run handler before the set-up step. No exit entries follow,
  // because running out of script does not go through the exit sequence.
  EXPECT_THAT(*f.journal, ElementsAre("first assemble", "second assemble", "load backend", "built",
                                      "run ready", "setup", "first start", "second start"));
}

// Assembly stops at the first failure: "third" is registered but never assembled, and the loader
// is never called. The error is prefixed with the facility's name, so "socket in use" from
// "broken" is reported as "broken: socket in use".
TEST(AppLifecycle, FailedAssemblyIsTheBuildErrorAndLoadsNoBackend) {
  Fixture f;
  AppBuilder builder(f.recording_loader(), testing::test_launch());
  builder.register_facility(std::make_unique<RecordingFacility>("first", f.journal));
  auto broken = std::make_unique<RecordingFacility>("broken", f.journal);
  broken->failing_assembly("socket in use");
  builder.register_facility(std::move(broken));
  builder.register_facility(std::make_unique<RecordingFacility>("third", f.journal));

  auto app = std::move(builder).build(Config{});
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error().description, "broken: socket in use");
  EXPECT_THAT(*f.journal, ElementsAre("first assemble", "broken assemble"));
}

TEST(AppLifecycle, AMissingRequiredFacilityFailsTheBuildBeforeAnythingIsAssembled) {
  Fixture f;
  auto builder = f.builder();
  // UrlLauncher is both registered and required, so only GlobalShortcuts can fail the build. The
  // two recording facilities are registered as well, and the empty journal shows that requirements
  // are checked before either is assembled.
  builder.register_facility(UrlLauncher()).require<UrlLauncher>().require<GlobalShortcuts>();
  auto app = std::move(builder).build(Config{});
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error().description, "the global-shortcut facility is not registered");
  EXPECT_TRUE(f.journal->empty());
}

TEST(AppLifecycle, RequiredFacilitiesThatAreThereLetTheBuildGoOn) {
  Fixture f;
  auto builder = f.builder();
  builder.register_facility(UrlLauncher()).require<UrlLauncher>();
  auto app = std::move(builder).build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  // For a registered facility both lookups lead to the same object. They differ when it is absent:
  // find_facility gives null, while facility ends the process, as a death test below shows.
  EXPECT_EQ(&app->handle().facility<UrlLauncher>(), app->handle().find_facility<UrlLauncher>());
  EXPECT_EQ(app->handle().find_facility<GlobalShortcuts>(), nullptr);
}

// Keeps the handle it is started with, as a listener does, and says when it is destroyed.
class HandleKeeper final : public Facility {
 public:
  // The flag is shared because the test reads it after this object is gone.
  explicit HandleKeeper(std::shared_ptr<bool> destroyed) : destroyed_(std::move(destroyed)) {}
  // With copying and moving ruled out, the flag can only be set by the end of the one registered
  // object, never by that of a temporary.
  HandleKeeper(const HandleKeeper&) = delete;
  HandleKeeper& operator=(const HandleKeeper&) = delete;
  HandleKeeper(HandleKeeper&&) = delete;
  HandleKeeper& operator=(HandleKeeper&&) = delete;
  ~HandleKeeper() override { *destroyed_ = true; }
  [[nodiscard]] std::string_view name() const override { return "handle-keeper"; }
  // The application owns this facility, and the facility now holds a handle to the application. If
  // a handle kept its application alive, the two would hold each other and the destructor would
  // never run.
  void start(const AppHandle& app) override { kept_ = app; }

 private:
  std::shared_ptr<bool> destroyed_;
  std::optional<AppHandle> kept_;
};

TEST(AppLifecycle, TheApplicationEndsWithItsAppWhateverItsCallablesHold) {
  sim::Desktop desktop;
  auto destroyed = std::make_shared<bool>(false);
  // Shared by the callables below and empty until the set-up step fills it. From then on, each
  // callable that captured it holds a handle through it.
  auto held = std::make_shared<std::optional<AppHandle>>();
  {
    AppBuilder builder(desktop.loader(), testing::test_launch());
    builder.register_facility(std::make_unique<HandleKeeper>(destroyed));
    // Each callable the application keeps holds a handle to it.
    builder.setup([held](const AppHandle& app) {
      *held = app;
      return Status{};
    });
    // The handler does nothing with the event; that it captures the shared handle is the point.
    builder.on_window_event([held](const Window&, WindowEvent&) { static_cast<void>(held); });
    auto app = std::move(builder).build(Config{});
    ASSERT_TRUE(app.has_value()) << app.error().description;
    static_cast<void>(std::move(app).value().run_until_exit([held](const AppHandle&, const RunEvent&) {}));
    // The end of the run destroys nothing yet. The application lasts until the result that holds
    // it leaves scope at the brace below.
    EXPECT_FALSE(*destroyed);
  }
  EXPECT_TRUE(*destroyed);
  ASSERT_TRUE(held->has_value());
  const AppHandle& after = **held;
  // A handle may outlive its application and still take these calls: the queries give no value,
  // the posted task is dropped without running, and exit simply returns. Reading the configuration
  // is different and ends the process, as tested below.
  EXPECT_FALSE(after.get_window("main").has_value());
  EXPECT_FALSE(after.monitors().has_value());
  bool ran = false;
  after.post([&ran] { ran = true; });
  after.exit(1);
  EXPECT_FALSE(ran);
}

TEST(AppLifecycleDeathTest, AskingForAFacilityThatIsNotThereEndsTheProcessNamingIt) {
  // In this style the child process runs the test binary afresh instead of going on from a bare
  // fork, which matters once the process may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The check on app keeps the test honest: if the build failed, the block would end without dying
  // and the test would fail, instead of dying for another reason. The text is matched as a pattern
  // against what the child writes to standard error.
  EXPECT_DEATH(
      {
        sim::Desktop desktop;
        auto app = AppBuilder(desktop.loader(), testing::test_launch()).build(Config{});
        if (app) static_cast<void>(app->handle().facility<GlobalShortcuts>());
      },
      "the global-shortcut facility was asked for but not registered");
}

TEST(AppLifecycleDeathTest, AHandleUsedForConfigurationAfterTheEndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The inner braces end the application before the handle is used, so the handle is all that is
  // left of it.
  EXPECT_DEATH(
      {
        sim::Desktop desktop;
        std::optional<AppHandle> handle;
        {
          auto app = AppBuilder(desktop.loader(), testing::test_launch()).build(Config{});
          if (app) handle = app->handle();
        }
        if (handle) static_cast<void>(handle->config());
      },
      "an application handle was used after its application ended");
}

TEST(AppLifecycle, BackendLoadErrorIsTheBuildError) {
  // The loader's own error comes out of build unchanged, with no name in front, unlike a
  // facility's assembly error.
  AppBuilder builder([]() -> Result<std::unique_ptr<platform::Platform>> { return make_error("no display"); },
                     testing::test_launch());
  auto app = std::move(builder).build(Config{});
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error().description, "no display");
}

TEST(AppLifecycleDeathTest, SetupErrorIsReportedAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set-up runs inside run_until_exit, after build has already succeeded, so its error can no
  // longer be a build result. The run returns only an exit code, and the failure ends the process
  // with the message instead.
  EXPECT_DEATH(
      {
        sim::Desktop desktop;
        AppBuilder builder(desktop.loader(), testing::test_launch());
        builder.setup([](const AppHandle& /*app*/) { return Status(make_error("no main window")); });
        auto app = std::move(builder).build(Config{});
        if (app) static_cast<void>(std::move(app).value().run_until_exit({}));
      },
      "application set-up failed: no main window");
}

struct ExitCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  std::function<void(sim::Desktop&, const AppHandle&)> ask;  // asks for the exit, perhaps twice
  int expected_code;
};

class ExitSequence : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitSequence, RunsOnceInOrderAndQuitsWithTheFirstCode) {
  Fixture f;
  auto app = f.builder().build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  // Taken before the run because run_until_exit consumes the application.
  const AppHandle handle = app->handle();
  // Runs as a scripted step while the loop is turning. Clearing the journal here drops the
  // assembly and start entries, so the comparison below sees the exit sequence alone.
  f.desktop.then([&](sim::Desktop& desktop) {
    f.journal->clear();
    GetParam().ask(desktop, handle);
  });
  const int code = std::move(app).value().run_until_exit(f.recording_run_handler());

  const std::string expected = std::to_string(GetParam().expected_code);
  EXPECT_EQ(code, GetParam().expected_code);
  EXPECT_EQ(f.desktop.exit_code(), GetParam().expected_code);
  // ElementsAre allows no extra entries, so a second request that started the sequence again would
  // fail here. The run handler hears of the request first, then the facilities are told in
  // registration order, and the handler gets the final event last.
  EXPECT_THAT(*f.journal, ElementsAre("run exit_requested " + expected, "first exiting", "second exiting",
                                      "run exit " + expected));
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, ExitSequence,
    ::testing::Values(ExitCase{"handle", [](sim::Desktop&, const AppHandle& app) { app.exit(3); }, 3},
                      ExitCase{"handle_twice",
                               [](sim::Desktop&, const AppHandle& app) {
                                 // The first code wins: the request with 4 finds an exit already
                                 // asked for, and the run still ends with 3.
                                 app.exit(3);
                                 app.exit(4);
                               },
                               3},
                      ExitCase{"system",
                               [](sim::Desktop& desktop, const AppHandle&) { desktop.request_exit(5); }, 5},
                      ExitCase{"system_then_handle",
                               [](sim::Desktop& desktop, const AppHandle& app) {
                                 desktop.request_exit(5);
                                 // The handle is captured by value because this step runs after
                                 // the enclosing callable has returned.
                                 desktop.then([app](sim::Desktop&) { app.exit(6); });
                               },
                               5},
                      ExitCase{"from_another_thread",
                               [](sim::Desktop& desktop, const AppHandle& app) {
                                 // Joining only shows that exit has returned on the other thread.
                                 // The exit itself is carried out by the loop, so the step then
                                 // waits, for five seconds at most, until the desktop reports code
                                 // 7.
                                 std::thread([app] { app.exit(7); }).join();
                                 desktop.until([](const sim::Desktop& d) { return d.exit_code() == 7; },
                                               std::chrono::seconds(5));
                               },
                               7}),
    [](const ::testing::TestParamInfo<ExitCase>& param_info) { return std::string(param_info.param.name); });

TEST(AppLifecycle, ReopenRequestReachesTheRunHandler) {
  Fixture f;
  auto app = f.builder().build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  // With the start entries cleared, the single expected entry also shows that a reopen request
  // starts no facility again and asks for no exit.
  f.desktop.then([&](sim::Desktop& desktop) {
    f.journal->clear();
    desktop.request_reopen();
  });
  static_cast<void>(std::move(app).value().run_until_exit(f.recording_run_handler()));
  EXPECT_THAT(*f.journal, ElementsAre("run reopen"));
}

TEST(AppLifecycle, PostedTaskRunsOnTheLoopAndAThrowDoesNotStopIt) {
  Fixture f;
  auto app = f.builder().build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();
  f.desktop.then([&](sim::Desktop& desktop) {
    // Both tasks are posted from a second thread, the throwing one first. The next can then note
    // "main" only if the loop survived the throw and posted tasks run on the loop's thread, not on
    // the one that posted them.
    std::thread([&] {
      handle.post([] { throw std::runtime_error("task failure"); });
      handle.post([&] { f.journal->push_back(handle.platform().is_main_thread() ? "main" : "other"); });
    }).join();
    desktop.until([&](const sim::Desktop&) { return !f.journal->empty(); }, std::chrono::seconds(5));
  });
  ::testing::internal::CaptureStderr();
  static_cast<void>(std::move(app).value().run_until_exit({}));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(*f.journal, ::testing::Contains("main"));
  EXPECT_THAT(errors, ::testing::HasSubstr("task failure"));
}

TEST(LaunchContext, OfProcessTakesTheEntryArgumentsAndAsksTheSystemForTheRest) {
  const std::array<const char*, 4> argv{"/opt/test/app", "--au-demarrage", "uxa://auth?code=abcdefgh",
                                        nullptr};
  const LaunchContext context = LaunchContext::of_process(3, argv.data());
  // The program path stays in the list as its first argument; code that reads launch links has to
  // skip it.
  EXPECT_THAT(context.arguments, ElementsAre("/opt/test/app", "--au-demarrage", "uxa://auth?code=abcdefgh"));
  EXPECT_EQ(context.working_directory, std::filesystem::current_path().string());
  // The executable is this test binary, whatever the first argument says.
  EXPECT_THAT(context.executable_path, ::testing::EndsWith("/shell_tests"));
  // Resolving the path again changes nothing, so it is already absolute and free of symbolic
  // links.
  EXPECT_EQ(context.executable_path, std::filesystem::canonical(context.executable_path).string());
  // The list ends at the null that closes argv.
  EXPECT_EQ(LaunchContext::of_process(4, argv.data()).arguments.size(), 3U);
  EXPECT_TRUE(LaunchContext::of_process(0, argv.data()).arguments.empty());
}

TEST(DesktopPlatform, MissingModuleIsAnErrorNamingIt) {
  const std::string module = SHELL_BACKEND_MODULE;
  // An empty module name marks a build without a desktop backend. The loader then has nothing to
  // look for and reports that instead of a failed load.
  if (module.empty()) {
    // The first call gives the loader and the second one runs it.
    auto platform = desktop_platform()();
    ASSERT_FALSE(platform.has_value());
    EXPECT_EQ(platform.error().description, "this build has no desktop backend");
    return;
  }
  const std::array<const char*, 1> argv{"shell_tests"};
  const std::string executable = LaunchContext::of_process(1, argv.data()).executable_path;
  // The module is looked for in the directory of the real executable, not of the first argument.
  // If it is there, the missing-module error cannot be provoked, so the test is skipped rather
  // than failed.
  if (std::filesystem::exists(std::filesystem::path(executable).parent_path() / module)) {
    GTEST_SKIP() << "this build has the backend module beside the test binary";
  }
  auto platform = desktop_platform()();
  ASSERT_FALSE(platform.has_value());
  EXPECT_THAT(platform.error().description, ::testing::HasSubstr("cannot load the desktop backend"));
  EXPECT_THAT(platform.error().description, ::testing::HasSubstr(module));
}

}  // namespace
}  // namespace shell
