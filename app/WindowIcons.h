#pragma once
// Pictures of the window's push buttons and the program's icon, drawn in code.
#include <QIcon>

namespace kestrane {

enum class WindowPicture { Search, Cancel, About, Exit, Program };

QIcon WindowIcon(WindowPicture picture);

} // namespace kestrane
