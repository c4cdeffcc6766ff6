// The files a program has open; end_program closes them.
#pragma once

namespace console::detail {

class Files {
public:
    // TODO(runtime): open_output, write_line, close_all.
};

}  // namespace console::detail
