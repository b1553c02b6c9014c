// crush: the game's executable, on the desktop or headless.
#include <iostream>

#include "app/allocation_count.h"
#include "app/command_line_run.h"
#include "app/file_check.h"
#include "engine/host/replay.h"
#include "game/debug_tools.h"

int main(int argc, char** argv) {
    Options opt;
    try {
        // Skips the program's own name. The whole line is parsed before any option acts, so a bad
        // option beside --help still ends with 2.
        opt = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "crush: " << e.what() << "\n" << UsageText();
        return 2;
    }
    if (opt.help) {
        std::cout << UsageText();
        return 0;
    }
    // The same identity a replay's header names as the build that recorded it.
    if (opt.version) {
        std::cout << "crush " << engine::BuildIdentity() << "\n";
        return 0;
    }
    // Answered before the assets folder is looked for, so the schema can be written where there is
    // none.
    if (opt.schema) return WriteSceneSchema(std::cout);
    CommandLineRun run(opt);
    std::string assetError;
    std::string assets = FindAssetRoot(argv[0], &assetError);
    if (assets.empty()) {
        std::cerr << "crush: " << assetError << "\n";
        return 2;
    }
    // Needs the assets folder but comes before Build, so a check opens none of the run's outputs.
    if (!opt.check.empty()) return CheckSceneFiles(opt.check, assets);
    if (int status = run.Build(assets)) return status;
    // Must follow a successful Build, which is when runner() may be used.
    run.runner().engine().Service<DebugOverlay>().SetAllocationCounter(&AllocationsSoFar);
    return run.Run();
}
