// Which document action of a correspondence record may go on, over the user's right, the
// editor's lock flag, the current row, the document's status and its lock.
#include "correspondence/TTreatmentAttachments.h"

#include <gtest/gtest.h>

namespace {

using corrdocs::Action;
using corrdocs::Decide;
using corrdocs::State;
using corrdocs::Verdict;

TEST(AttachmentActions, OneDecisionPerRightLockRowStatusAndDocumentLock)
{
    // right, editor lock, row, status, document lock.
    const State free{true, 0, true, 0, 0}, out{true, 0, true, 1, 0}, held{true, 0, true, 0, 1},
        noRow{true, 0, false, 0, 0}, noRight{false, 0, true, 0, 0},
        editorLocked{true, 1, true, 0, 0}, lockedNoRow{true, 1, false, 0, 0};
    const struct {
        Action action;
        State state;
        Verdict expected;
    } cases[] = {
        // The right first, then the editor's lock flag (never for preview and refresh).
        {Action::Add, noRight, Verdict::NoRight},
        {Action::Delete, noRight, Verdict::NoRight},
        {Action::Add, editorLocked, Verdict::FolderLocked},
        {Action::Delete, lockedNoRow, Verdict::FolderLocked},
        {Action::Lock, editorLocked, Verdict::FolderLocked},
        {Action::Preview, editorLocked, Verdict::Go},
        {Action::Refresh, {false, 1, false, 0, 0}, Verdict::Go},
        // Adding needs no row.
        {Action::Add, noRow, Verdict::Go},
        // Every document action needs a row: preview with none previews nothing.
        {Action::Preview, noRow, Verdict::Nothing},
        {Action::CheckOut, noRow, Verdict::Nothing},
        {Action::History, noRow, Verdict::Nothing},
        {Action::Properties, noRow, Verdict::Nothing},
        // A checked-out document: no check-out, delete or preview; check-in and undo go on.
        {Action::CheckOut, out, Verdict::Nothing},
        {Action::Delete, out, Verdict::Nothing},
        {Action::Preview, out, Verdict::Nothing},
        {Action::CheckIn, out, Verdict::Go},
        {Action::UndoCheckOut, out, Verdict::Go},
        // One in the archive: the opposite.
        {Action::CheckOut, free, Verdict::Go},
        {Action::Delete, free, Verdict::Go},
        {Action::Preview, free, Verdict::Go},
        {Action::CheckIn, free, Verdict::Nothing},
        {Action::UndoCheckOut, free, Verdict::Nothing},
        // A locked document is refused, except by lock and unlock.
        {Action::Delete, held, Verdict::DocLocked},
        {Action::CheckOut, held, Verdict::DocLocked},
        {Action::History, held, Verdict::DocLocked},
        {Action::Properties, held, Verdict::DocLocked},
        {Action::Preview, held, Verdict::DocLocked},
        {Action::CheckIn, {true, 0, true, 1, 1}, Verdict::DocLocked},
        // Lock and unlock: nothing when already so, nothing on a checked-out document.
        {Action::Lock, held, Verdict::Nothing},
        {Action::Lock, free, Verdict::Go},
        {Action::Unlock, free, Verdict::Nothing},
        {Action::Unlock, held, Verdict::Go},
        {Action::Lock, out, Verdict::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decide(c.action, c.state), c.expected)
            << "action " << static_cast<int>(c.action) << " right " << c.state.right << " lock "
            << c.state.editorLocked << " row " << c.state.row << " status " << c.state.status
            << " docLocked " << c.state.docLocked;
}

} // namespace
