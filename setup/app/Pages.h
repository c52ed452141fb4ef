// What a page's exec() answers.
#pragma once

namespace setup {

enum PageResult : int { kPageCancel = 0, kPageNext = 1, kPageInstall = 2, kPageBack = 3 };

}  // namespace setup
