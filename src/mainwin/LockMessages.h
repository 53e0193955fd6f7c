#pragma once

#include "forms/MessageService.h"

namespace tessarind::mainwin {

// What the lock and the unlock say.

// Said after an unlock when the record that a change dialog was open on at the lock is no
// longer in the store: what was typed is offered as a new record instead.
forms::Message changedRecordGone();
// Said when the store could not be brought to hold every record, so nothing was locked.
forms::Message lockFailure();
// Said when the right password was typed but the store could not be deciphered again.
forms::Message unlockFailure();

} // namespace tessarind::mainwin
