/*
 * Points the toolkit's file-name conversion at Latin-1, one byte per character.
 */
#include "latin1.h"

#include <wx/strconv.h>

void useLatin1FileNames()
{
    wxConvFileName = &wxConvISO8859_1;
}
