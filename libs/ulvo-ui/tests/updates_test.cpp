/*
 * Runs the update flow against a local release server: check, offer, download, verify, and restart
 * or a return to the offer. `UpdatesWindow` joins an `Updates` entity to the main window's root,
 * so phases are read from the entity while banners and toasts are read from the window. Downloads
 * finish in real time, so the tests poll while the phase is `Fetching`. The last two tests call
 * the installer's entry point and its failure note directly, without a window.
 */
#include "libs/ulvo-ui/updates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-ui/shell/root.h"
#include "libs/ulvo-ui/shell.h"
#include "libs/ulvo-ui/tests/release_server.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::updates {
namespace {

using namespace ulvo_components::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Tag = UpdatePhase::Tag;
using testing::Release;
constexpr App kApp = App::UlvoTree;

// The main window's root with an `Updates` entity, as an installation inside "UlvoTree.app" has.
struct UpdatesWindow : testing::ShellFixture {
  // Both functions capture `this` and fill in the members. The second prepares the app with the
  // manifest address, the globals and the `Updates` entity, all of which the root needs when the
  // first one builds it.
  explicit UpdatesWindow(Release& release)
      : w(
            [this](ulvo_gui::Window& window, ulvo_gui::App& app) {
              // The root is made once and kept, since this function runs again on redraws and a
              // new root would lose its toasts.
              if (!root) root = shell::root::root_new(kApp, {}, false, {}, {}, window, app);
              return ulvo_gui::AnyElement(
                  shell::Shell("UlvoTree", focus).child(ulvo_gui::view(root)));
            },
            {900, 500},
            [this, &release](ulvo_gui::App& app) {
              env.set("ULVO_UPDATE_MANIFEST", release.manifest_url());
              testing::ShellFixture::install_globals(app);
              updates = app.new_entity<Updates>(Updates{dir / "UlvoTree.app", {}, {}, {}, note, false, kApp});
              // The global holds only a weak handle; `updates` in this struct is what keeps the
              // entity alive.
              app.set_global(UpdatesHandle{updates.downgrade()});
            }) {}

  const Updates& state() { return updates.read(w.app()); }
  // Takes a plain function, so steps such as `start_download` and `dismiss_banner` can be passed
  // by name, and settles the app afterwards.
  void step(void (*fn)(Updates&, ulvo_gui::Context<Updates>&)) {
    updates.update(w.app(), [fn](Updates& u, ulvo_gui::Context<Updates>& cx) { fn(u, cx); });
    w.harness.run_until_idle();
  }
  // `manual` tells a check the user asked for from the one at launch; it decides whether finding
  // nothing newer is shown as a toast.
  void check(bool manual) {
    updates.update(w.app(), [manual](Updates& u, ulvo_gui::Context<Updates>& cx) { start_check(u, manual, cx); });
    w.harness.run_until_idle();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& entry : root.read(w.app()).toaster.read(w.app()).entries) out.push_back(entry.toast.message);
    return out;
  }

  std::optional<std::string> note;
  ulvo_gui::FocusHandle focus;
  ulvo_gui::Entity<shell::root::Root> root;
  ulvo_gui::Entity<Updates> updates;
  // Declared last on purpose: building it can already run the functions that assign `root` and
  // `updates`, so those members have to exist by then.
  WidgetWindow w;
};

TEST(UpdatesTest, OfferDownloadAndReadyWithTheBannerInTheHeader) {
  Release release("0.2.0");
  UpdatesWindow u(release);
  // Before any check there is nothing to offer, so the header has no banner.
  EXPECT_FALSE(u.w.harness.bounds("update-banner"));
  u.check(false);
  ASSERT_TRUE(u.state().offer);
  EXPECT_EQ(u.state().phase.tag, Tag::Offered);
  EXPECT_TRUE(u.w.harness.bounds("update-banner"));
  u.w.save("update-banner-available");

  ulvo_test::LogCapture log;
  u.w.input.click("update-download");
  u.w.harness.run_until_idle();
  // The transfer runs outside the app's own clock. The loop waits up to 50 times 20 ms, about a
  // second, and ends as soon as the phase changes.
  for (int i = 0; i < 50 && u.state().phase.tag == Tag::Fetching; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    u.w.harness.run_until_idle();
  }
  ASSERT_EQ(u.state().phase.tag, Tag::Fetched) << u.state().phase.debug();
  // The stored file is compared in full with what the server sent, so a truncated package would
  // fail here.
  EXPECT_EQ(ulvo_test::read_file(u.state().phase.package), release.package);
  EXPECT_EQ(u.state().phase.package.parent_path().filename(), "updates");
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre(HasSubstr("update: 0.2.0 is Fetched(\"")));
  u.w.redraw();
  u.w.save("update-banner-ready");
  EXPECT_TRUE(u.toasts().empty());

  // A check asked for now starts nothing: the banner only shows again.
  u.step(dismiss_banner);
  EXPECT_FALSE(u.w.harness.bounds("update-banner"));
  u.check(true);
  EXPECT_FALSE(u.state().dismissed);
  // One request for the manifest and one for the package. The check just made added none, because
  // a package is already waiting; it only undid the dismissal.
  EXPECT_EQ(release.server.requests(), 2);

  // Restart, chosen on the banner, keeps the verified package for the quit hook and quits.
  u.w.redraw();
  u.w.input.click("update-restart");
  u.w.harness.run_until_idle();
  // `install_package` is filled only once a restart is chosen; a finished download alone does not
  // set it.
  EXPECT_EQ(u.state().install_package, u.state().phase.package);
  EXPECT_EQ(u.w.harness.test_app().quit_requests(), 1u);
}

TEST(UpdatesTest, AChecksumMismatchGoesBackToTheOfferWithAToast) {
  // The manifest carries the digest of this other text, so the 200,000 bytes of the package cannot
  // match it.
  Release release("0.2.0", "not the package");
  UpdatesWindow u(release);
  u.check(false);
  u.step(start_download);
  for (int i = 0; i < 50 && u.state().phase.tag == Tag::Fetching; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    u.w.harness.run_until_idle();
  }
  // The phase returns to the offer and not to a dead end, so the download can be started again.
  EXPECT_EQ(u.state().phase.tag, Tag::Offered);
  ASSERT_EQ(u.toasts().size(), 1u);
  EXPECT_THAT(u.toasts()[0], ::testing::StartsWith("The update did not finish: "));
  EXPECT_THAT(u.toasts()[0], HasSubstr("sha256"));
  // Nothing that failed its check is left to install.
  EXPECT_FALSE(u.state().install_package);
}

TEST(UpdatesTest, NothingNewerToastsOnlyWhenAsked) {
  Release release("0.1.8");
  UpdatesWindow u(release);
  ulvo_test::LogCapture log;
  // A launch check that finds nothing is only logged; the same result after a manual check below
  // brings a toast.
  u.check(false);
  EXPECT_TRUE(u.toasts().empty());
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("update: nothing newer at launch"));
  u.check(true);
  EXPECT_THAT(u.toasts(), ElementsAre("UlvoTree 0.1.8 is the latest version."));
  EXPECT_EQ(u.root.read(u.w.app()).toaster.read(u.w.app()).entries[0].toast.kind,
            ulvo_components::feedback::toast::ToastKind::Success);
}

TEST(UpdatesTest, TheLastInstallersFailureNoteIsShownOnce) {
  Release release("0.1.8");
  UpdatesWindow u(release);
  EXPECT_TRUE(u.toasts().empty());
  // The first root was built without a note, so one is planted now and a second root is made to
  // pick it up.
  u.updates.update(u.w.app(), [](Updates& state, ulvo_gui::Context<Updates>&) { state.failure_note = "it broke"; });
  ulvo_gui::Entity<shell::root::Root> second;
  second = shell::root::root_new(kApp, {}, false, {}, {}, u.w.window(), u.w.app());
  u.w.harness.run_until_idle();
  // The same reading as `toasts()`, but for a root of the caller's choice, as the note appears in
  // the second one.
  auto messages = [&](const ulvo_gui::Entity<shell::root::Root>& root) {
    std::vector<std::string> out;
    for (const auto& entry : root.read(u.w.app()).toaster.read(u.w.app()).entries) out.push_back(entry.toast.message);
    return out;
  };
  EXPECT_THAT(messages(second), ElementsAre("The update did not finish: it broke"));
  // Showing the note also removes it from the entity, so a further root would not repeat it.
  EXPECT_FALSE(u.state().failure_note);
}

TEST(UpdateInstaller, ItsArgumentsAndItsFailureNote) {
  testing::ShellFixture f;
  auto run = [](std::vector<std::string> arguments) { return run_update_installer(kApp, arguments); };
  // The pair says whether the arguments were meant for the installer, and its exit code. With one
  // argument too few or too many the call is not claimed and start-up can go on; with the right
  // number but "12a" for the process it is claimed and fails with code 2.
  EXPECT_EQ(run({"--ulvo-install-update", "p", "t"}), std::pair(false, 0));
  EXPECT_EQ(run({"--ulvo-install-update", "p", "t", "1", "x"}), std::pair(false, 0));
  EXPECT_EQ(run({"--ulvo-install-update", "p", "t", "12a"}), std::pair(true, 2));
  // A process that has ended already: the install fails here and leaves its note.
  EXPECT_EQ(run({"--ulvo-install-update", "p", "t", "+0"}), std::pair(true, 1));
  // The failure is left in a file because the installer has no window to show it in; the next
  // start can read it from there.
  auto note = ulvo_test::read_file(*ulvo_platform::apps::app_dir(kApp) / "updates" / "failed.txt");
  EXPECT_THAT(note, HasSubstr("installing updates is not built for this platform"));
  EXPECT_FALSE(note.ends_with("\n"));
}

TEST(UpdateInstaller, TheFailureNoteHoldsTheMessageWithoutItsCauses) {
  testing::ShellFixture f;
  // This folder does not exist yet, so writing the note has to create it together with `updates`
  // inside.
  const auto folder = f.dir / "app";
  const ulvo_base::Error failed = ulvo_base::Error(ulvo_base::ErrorKind::Other, "No space left on device (os error 28)")
                           .wrap("the package could not be unpacked");
  ASSERT_TRUE(write_update_failure(failed, folder));
  // Only the outermost message is kept, since this text is shown to the user; the system's error
  // underneath stays out.
  EXPECT_EQ(ulvo_test::read_file(folder / "updates" / "failed.txt"), "the package could not be unpacked");
}

}  // namespace
}  // namespace ulvo_ui::updates
