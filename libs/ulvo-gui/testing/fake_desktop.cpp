/*
 * Stands in for the desktop's file prompts by parking each request until a test answers it. Tasks
 * start eagerly, so a prompt call records its arguments and queues a sender before it returns,
 * then suspends on the matching receiver. The answer methods take senders from the front, so
 * prompts of one kind are answered in the order they were asked, while the two kinds wait in
 * separate queues.
 */
#include "libs/ulvo-gui/testing/fake_desktop.h"

namespace ulvo_gui::testing {

Task<PathsAnswer> FakeDesktop::prompt_for_paths(PathPromptOptions options, ForegroundExecutor foreground) {
  Prompt prompt;
  prompt.kind = Prompt::Kind::Paths;
  prompt.paths = options;
  prompts_.push_back(std::move(prompt));
  auto channel = ulvo_base::oneshot_channel<PathsAnswer>();
  paths_waiting_.push_back(std::move(channel.first));
  // `channel` lives in the coroutine frame, so this reference stays valid while the task is
  // suspended.
  ulvo_base::Receiver<PathsAnswer>& receiver = channel.second;
  std::optional<PathsAnswer> answer = co_await foreground.receive(receiver);
  if (!answer) co_return PathsAnswer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "the prompt closed without an answer"));
  co_return std::move(*answer);
}

Task<NewPathAnswer> FakeDesktop::prompt_for_new_path(std::string start_folder, std::string suggested_name,
                                                    ForegroundExecutor foreground) {
  Prompt prompt;
  prompt.kind = Prompt::Kind::NewPath;
  prompt.start_folder = start_folder;
  prompt.suggested_name = suggested_name;
  prompts_.push_back(std::move(prompt));
  auto channel = ulvo_base::oneshot_channel<NewPathAnswer>();
  new_path_waiting_.push_back(std::move(channel.first));
  ulvo_base::Receiver<NewPathAnswer>& receiver = channel.second;
  std::optional<NewPathAnswer> answer = co_await foreground.receive(receiver);
  // An empty optional means that no answer arrived, which the caller gets as an error instead of a
  // path.
  if (!answer) co_return NewPathAnswer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "the prompt closed without an answer"));
  co_return std::move(*answer);
}

bool FakeDesktop::answer_paths(PathsAnswer answer) {
  if (paths_waiting_.empty()) return false;
  auto sender = std::move(paths_waiting_.front());
  // The sender leaves the queue before it is used, so `open_prompts` has already dropped by one
  // when the answer goes out.
  paths_waiting_.pop_front();
  std::move(sender).send(std::move(answer));
  return true;
}

bool FakeDesktop::answer_new_path(NewPathAnswer answer) {
  if (new_path_waiting_.empty()) return false;
  auto sender = std::move(new_path_waiting_.front());
  new_path_waiting_.pop_front();
  std::move(sender).send(std::move(answer));
  return true;
}

// The app and the caller share one object, so the test answers the very prompts the app opens.
std::shared_ptr<FakeDesktop> install_fake_desktop(App& app) {
  auto fake = std::make_shared<FakeDesktop>();
  set_desktop(app, fake);
  return fake;
}

}  // namespace ulvo_gui::testing
