#include "tests/support/process.h"

#include <stdexcept>

#include "libs/ulvo-base/process.h"

namespace ulvo_test {

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ulvo_base::Command command;
  command.program = argv.at(0);
  command.args.assign(argv.begin() + 1, argv.end());
  command.cwd = options.cwd;
  command.env_set.assign(options.env.begin(), options.env.end());
  command.env_remove = options.unset_env;
  auto output = ulvo_base::run(command, options.input);
  if (!output) throw std::runtime_error("run_process: " + argv[0] + ": " + output.error().text());
  ProcessResult result;
  result.exit_code = output->status.exited ? output->status.code : -1;
  result.signal = output->status.signal;
  result.out = std::move(output->out);
  result.err = std::move(output->err);
  return result;
}

}  // namespace ulvo_test
