// Snapshots of a headless run: NAME.png and NAME.txt, final.*, sound.log.
#pragma once

namespace console::detail {

class Dumper {
public:
    // TODO(runtime)
};

}  // namespace console::detail
