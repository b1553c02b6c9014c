// The command line: the input is the arguments, separated by NUL bytes. The
// parser gives options within their documented ranges, or a UsageError whose
// message is one line.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    if (args.size() == 1 && args[0].empty()) args.clear();
    Options o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        fuzz::ExpectOneLine(e.what());
        return 0;
    }
    std::string line;
    for (auto& a : args) line += a + ' ';
    if (o.frames && *o.frames < 0) fuzz::Broken("a negative frame count", line);
    if (o.levels && *o.levels < 1) fuzz::Broken("a level count below 1", line);
    if (o.dt && !(*o.dt > 0 && *o.dt <= 1)) fuzz::Broken("a frame time out of range", line);
    if ((o.width || o.height) && !(o.width >= 1 && o.width <= 16384 && o.height >= 1 && o.height <= 16384))
        fuzz::Broken("a screen size out of range", line);
    return 0;
}
