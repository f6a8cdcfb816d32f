// What one thread of the program took from its queue, and which scroll
// messages its windows were sent, while a recording ran (the hooks of
// message_log/message_log.h), together with the input the driver sent in
// that time. A drag waits on it for what the program's own loop has seen,
// and every wait that runs out prints it.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// Starts a new recording of the thread that owns `window`; false when the
// hooks could not be set. It runs until the next start or the end.
bool StartRecordingMessages(HWND window);
// Goes on with the recording that runs for the thread of `window`, or
// starts one when none does (so that a drag's record is kept to the end of
// the test); false when the hooks could not be set.
bool RecordMessagesOf(HWND window);
// Ends the recording and forgets it (at the end of a test).
void EndRecordingMessages();

// Called for every input the driver sends (NoteInputSent): while a
// recording runs, it goes into the record's timeline.
void NoteInputInRecording(const std::string& what);

// The last mouse message that the thread took: true with its message
// and cursor position, false when it took none since the start.
bool LastMouseMessageTaken(UINT* message, POINT* point);

// The thread took `message` at or after the tick count `since`, with the
// cursor at `*point` (anywhere when null).
bool TookMouseMessageSince(DWORD since, UINT message, const POINT* point = nullptr);

// The recording, oldest first, one line for each input sent, each message
// taken and each WM_VSCROLL sent (with its code and position), stamped
// with the milliseconds since the start; empty when none was started.
std::string DescribeRecording();

}  // namespace driver
