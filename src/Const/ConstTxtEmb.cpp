// The built-in messages: what the program must be able to say before any
// text string file can be read (downloader, installer, crash dialog, alerts,
// graphics start-up errors, network diagnostic).
//
// The narrow "ANSI code page" of this program is UTF-8 whatever the locale, so
// no localised column can match the code page its text was written for and
// every lookup serves the English column; the texts are stored as UTF-8.
#include "Const/ConstApi.h"

#include "Base/exe/ExeBase.h"

namespace {

const char *const kEnglish[kConstTxtEmbCount] = {
    /*  0 */ "Vendral is currently installed at this location:",
    /*  1 */ "What would you like to do?",
    /*  2 */ "Internet Cafe Setup",
    /*  3 */ "> Run Vendral from its current location",
    /*  4 */ "> Reinstall Vendral to its current location",
    /*  5 */ "> Uninstall Vendral",
    /*  6 */ "> Patch Vendral",
    /*  7 */ "Repairing data archive...",
    /*  8 */ "Unable To Connect\n\nVendral is unable to connect to the Tolvaric network. Please verify that your Internet connection is working, or try again in a few minutes.",
    /*  9 */ "Unable To Install\n\nThe installer could not write Vendral to the specified directory. Please check that you have administrative access, that you have permission to install programs in the specified directory, and that there is sufficient space available on the drive.",
    /* 10 */ "Unable To Open Archive File\n\nVendral is unable to access its archive file %S. Please verify that this file is accessible and writeable, and that no other program is currently using it.",
    /* 11 */ "Already Running\n\nVendral is unable to start because another copy is already running on this computer, or because the application has insufficient rights to successfully detect whether another copy is already running on this computer.",
    /* 12 */ "Change...",
    /* 13 */ "OK",
    /* 14 */ "Connecting to Tolvaric",
    /* 15 */ "Connecting to Tolvaric...",
    /* 16 */ "Downloading...",
    /* 17 */ "Downloading %u.%uMB (%uKB/sec)",
    /* 18 */ "Downloading %uKB (%uKB/sec)",
    /* 19 */ "Decompressing",
    /* 20 */ "Loading",
    /* 21 */ "Download failed!",
    /* 22 */ "%u file remaining",
    /* 23 */ "%u files remaining",
    /* 24 */ "Installing data archive...",
    /* 25 */ "Please insert disc %u.",
    /* 26 */ "Disable virus scanner if you experience installation issues.",
    /* 27 */ "Vendral",
    /* 28 */ "&Location",
    /* 29 */ "&Folders",
    /* 30 */ "Select installation folder",
    /* 31 */ "Invalid folder name",
    /* 32 */ "Error: unable to create folder.",
    /* 33 */ "OK",
    /* 34 */ "Cancel",
    /* 35 */ "C:\\Program Files",
    /* 36 */ "Vendral Web Site",
    /* 37 */ "Vendral Support Web Site",
    /* 38 */ "https://www.vendral.example/",
    /* 39 */ "https://support.vendral.example/",
    /* 40 */ "The location you've chosen to install Vendral is on a disk that doesn't have enough free space.\n    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate location or free additional disk space to proceed with installation.",
    /* 41 */ "Uninstall Successful",
    /* 42 */ "&Send report to Tolvaric",
    /* 43 */ "Don't send",
    /* 44 */ "A serious error has occurred that prevents the program from continuing to run; however, your help can help prevent this error from occurring in the future by reporting the error to Tolvaric. Please press the send button to report this error.",
    /* 45 */ "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any purpose other than in relation to this error report.",
    /* 46 */ "&Please enter any notes you think might be helpful to solving this problem.",
    /* 47 */ "&Include email reply address",
    /* 48 */ "Your error log has been sent to Tolvaric. Your help is appreciated!",
    /* 49 */ "An error prevented your email from being sent to Tolvaric!",
    /* 50 */ "Cancel send:%u",
    /* 51 */ "Sho&w details >>",
    /* 52 */ "Vendral",
    /* 53 */ "Yes",
    /* 54 */ "No",
    /* 55 */ "OK",
    /* 56 */ "Do you want to continue?",
    /* 57 */ "Vendral has detected that your System\xe2""\x80""\x99""s Video Card is an unsupported hardware device. Please be certain that your Video Card meets the minimum system requirements to play Vendral as intended.",
    /* 58 */ "Vendral has encountered an unrecoverable graphics driver error and must terminate.\n\nClicking on the URL below will open a web page with more information.",
    /* 59 */ "Unable to initialize 3D output. Please verify that you have installed DirectX 8 and an updated video driver.\n\nClick the URL below to open a web page with more information.",
    /* 60 */ "Unable to revert to previous video settings. Please verify that you have installed DirectX 8 and an updated video driver.\n\nClick the URL below to open a web page with more information.",
    /* 61 */ "Gathering adapter settings",
    /* 62 */ "Detecting network connections",
    /* 63 */ "Discovering external address",
    /* 64 */ "Checking server connectivity",
    /* 65 */ "Tracing network routes",
    /* 66 */ "Running DirectX diagnostic",
    /* 67 */ "Testing",
    /* 68 */ "Complete",
    /* 69 */ "&Cancel",
    /* 70 */ "Canceling",
    /* 71 */ "&View results",
};

}  // namespace

const char *ConstTxtEmbGet(uint32_t id) {
    ASSERT(id < kConstTxtEmbCount);
    return kEnglish[id];
}

uint32_t ConstManifestClientFileId() {
    return 379759;
}
