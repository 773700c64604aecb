// Blocks of text: Ctrl-K B and Ctrl-K K mark where a block begins and ends
// (any column of any line: the block is the characters between, line ends
// included), Ctrl-K C copies it to the cursor, Ctrl-K V moves it there,
// Ctrl-K Y deletes it and Ctrl-K H hides or shows it. A copy or a move that
// would take the message past its limits is refused and changes nothing.
#pragma once

#include "message/message.hpp"

namespace vorlan {

void mark_block_begin(Workspace& ws);
void mark_block_end(Workspace& ws);
void copy_block(Workspace& ws);
void move_block(Workspace& ws);
void delete_block(Workspace& ws);
void hide_block(Workspace& ws);

}  // namespace vorlan
