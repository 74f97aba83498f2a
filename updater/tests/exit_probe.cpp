// The updater's download with its exit handling, without a window: downloads
// one path again and again into the working directory, with idle threads
// beside it as the toolkit has, until a signal ends it. For tests that send
// it signals at random moments, many runs a second.
//
//   exit_probe PATH COUNT    downloads PATH as f0, f1, ... COUNT times

#include "exitcleanup.h"
#include "webclient.h"

#include <wx/init.h>
#include <wx/strconv.h>

#include <unistd.h>

#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    wxInitializer init;
    if (!init.IsOk())
        return 3;
    wxConvFileName = &wxConvISO8859_1;
    removeTempFileOnAbruptExit();

    // A signal sent to the process may be taken on any of them.
    for (int i = 0; i < 2; ++i)
        std::thread([] {
            for (;;)
                pause();
        }).detach();

    WebClient client(wxString("localhost"), 5);
    const long count = std::atol(argv[2]);
    for (long i = 0; i < count; ++i)
        client.download(wxString(argv[1]), wxString::Format("f%ld", i));
    return 0;
}
