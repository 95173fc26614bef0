#pragma once

// A private X server for the tests that open real windows: Xvfb on a display
// number it picks itself, the X tools run against it, and screenshots read
// back as images. Everything waits by polling with a deadline.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/helpers/TestHelpers.h"

// From libX11, declared here so that Xlib's macros stay out of the JUCE code.
extern "C"
{
    using XErrorCallback = int (*) (void* display, void* event);
    XErrorCallback XSetErrorHandler (XErrorCallback handler);
}

namespace display
{
    // The full path of a program on the PATH, or nothing.
    inline juce::String findProgram (const juce::String& program)
    {
        for (const auto& dir : juce::StringArray::fromTokens (juce::String (std::getenv ("PATH")), ":", {}))
            if (const auto file = juce::File (dir).getChildFile (program); dir.isNotEmpty() && file.existsAsFile())
                return file.getFullPathName();

        return {};
    }

    inline bool isInstalled (const juce::String& program) { return findProgram (program).isNotEmpty(); }

    // The programs the window tests need; empty when all are there.
    inline juce::String missingTools()
    {
        juce::StringArray missing;

        for (const auto* p : { "Xvfb", "xdotool", "xwd", "convert" })
            if (! isInstalled (p))
                missing.add (p);

        return missing.joinIntoString (", ");
    }

    // Keeps polling until the condition holds or the time is up, letting the
    // message loop run in between.
    inline bool waitFor (const std::function<bool()>& condition, int timeoutMs, int stepMs = 50)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

#if JUCE_MODAL_LOOPS_PERMITTED
            juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
#else
            juce::Thread::sleep (stepMs);
#endif
        }
    }

    struct Result
    {
        bool succeeded = false;
        juce::String output;
    };

    // Runs a program to its end; `timeout` stops one that hangs.
    inline Result execute (const juce::StringArray& args, int timeoutSeconds = 20)
    {
        juce::StringArray command { "timeout", juce::String (timeoutSeconds) };
        command.addArray (args);
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return {};

        Result r;
        r.output = process.readAllProcessOutput();
        r.succeeded = process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
        return r;
    }

    // What a program printed, or nothing when it failed.
    inline juce::String run (const juce::StringArray& args)
    {
        auto r = execute (args);
        return r.succeeded ? r.output : juce::String();
    }

    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The first visible top-level window whose name matches the pattern.
    inline juce::String findWindow (const juce::String& namePattern)
    {
        return juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--name", namePattern }))[0]
            .trim();
    }

    inline Geometry geometryOf (const juce::String& window)
    {
        Geometry g;

        for (const auto& line :
             juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", window })))
        {
            const auto key = line.upToFirstOccurrenceOf ("=", false, false);
            const int value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();

            if (key == "X")
                g.x = value;
            if (key == "Y")
                g.y = value;
            if (key == "WIDTH")
                g.width = value;
            if (key == "HEIGHT")
                g.height = value;
        }

        return g;
    }

    // The whole screen as an image (null when the tools failed), kept as png.
    // Written to a file of this process first, so that a test running beside
    // it never reads a half-written picture.
    inline juce::Image screenshot (const juce::File& png)
    {
        const auto own = png.getSiblingFile (png.getFileNameWithoutExtension() + "-" + juce::String (getpid())
                                             + ".partial.png");
        own.deleteFile();
        run ({ "sh", "-c", "xwd -root -silent | convert xwd:- png:" + own.getFullPathName().quoted ('\'') });

        if (! own.existsAsFile())
            return {};

        auto image = juce::ImageFileFormat::loadFrom (own);
        own.moveFileTo (png);
        return image;
    }

    // Mean colour of a rectangle of an image.
    inline juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
    {
        double r = 0, g = 0, b = 0;
        int n = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                r += c.getRed();
                g += c.getGreen();
                b += c.getBlue();
                ++n;
            }

        if (n == 0)
            return {};

        return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
    }

    // Number of distinct colours in a rectangle: a drawn control has many,
    // an empty or unpainted area one or two.
    inline int colourCount (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::set<juce::uint32> colours;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return (int) colours.size();
    }

    // A process that is not a JUCE application gets no X error handler from
    // JUCE, and Xlib's default one ends it on the first harmless error.
    inline void ignoreXErrors()
    {
        XSetErrorHandler ([] (void*, void*) { return 0; });
    }

    // Xvfb on a display number of its own. Low numbers are left alone: JUCE
    // reaches for ":0.0" when DISPLAY is unset, so a server there would pull
    // every headless test process onto it. A number another server holds
    // makes Xvfb give up at once, and the next one is tried. DISPLAY points
    // at the server while it runs.
    class Xvfb
    {
    public:
        Xvfb()
        {
            const auto program = findProgram ("Xvfb");

            for (int attempt = 0; attempt < 40 && program.isNotEmpty() && name.isEmpty(); ++attempt)
                tryDisplay (program, 100 + (int) ((getpid() + 97 * attempt) % 800));

            if (name.isNotEmpty())
                setenv ("DISPLAY", name.toRawUTF8(), 1);
        }

        ~Xvfb() { stop(); }

        bool isRunning() const { return name.isNotEmpty(); }

        juce::String name;

    private:
        // Started with fork and exec, as the child must ask to die with us.
        // -displayfd makes the server say when it accepts clients.
        void tryDisplay (const juce::String& program, int number)
        {
            int fds[2];

            if (pipe2 (fds, O_CLOEXEC) != 0)
                return;

            const int devNull = open ("/dev/null", O_WRONLY | O_CLOEXEC);
            const auto display = ":" + juce::String (number);
            const auto parent = getpid();
            pid = devNull >= 0 ? fork() : -1;

            if (pid == 0)
            {
                // The server goes with the test process, however that ends.
                prctl (PR_SET_PDEATHSIG, SIGTERM);

                if (getppid() != parent)
                    _exit (1);

                if (fds[1] == 3)
                    fcntl (3, F_SETFD, 0);
                else
                    dup2 (fds[1], 3);

                dup2 (devNull, 1);
                dup2 (devNull, 2);
                execl (program.toRawUTF8(), "Xvfb", display.toRawUTF8(), "-displayfd", "3", "-screen", "0",
                       "1600x900x24", "-nolisten", "tcp", (char*) nullptr);
                _exit (127);
            }

            if (devNull >= 0)
                close (devNull);

            close (fds[1]);

            juce::String reply;
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;

            while (pid > 0 && ! reply.containsChar ('\n') && juce::Time::getMillisecondCounter() < deadline)
            {
                pollfd p { fds[0], POLLIN, 0 };

                if (poll (&p, 1, 200) > 0)
                {
                    char buffer[32] {};
                    const auto n = read (fds[0], buffer, sizeof (buffer) - 1);

                    if (n <= 0)
                        break;

                    reply += juce::String (buffer, (size_t) n);
                }
            }

            close (fds[0]);

            if (reply.trim().getIntValue() == number && reply.containsChar ('\n'))
            {
                name = display;
                return;
            }

            stop();
        }

        void stop()
        {
            if (pid <= 0)
                return;

            kill (pid, SIGTERM);

            for (int i = 0; i < 100; ++i)
            {
                if (waitpid (pid, nullptr, WNOHANG) == pid)
                {
                    pid = -1;
                    return;
                }

                juce::Thread::sleep (20);
            }

            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            pid = -1;
        }

        pid_t pid = -1;

        JUCE_DECLARE_NON_COPYABLE (Xvfb)
    };

    // One server per test process, started on first use and stopped at exit,
    // after JUCE has closed its connections: a server that goes while a
    // connection is open makes Xlib end the process.
    inline Xvfb& server()
    {
        static Xvfb instance;
        return instance;
    }

    // Beside the test binary, for a look by eye.
    inline juce::File outputFile (const juce::String& fileName)
    {
        return testhelpers::besideBinary ("display-shots").getChildFile (fileName);
    }
}
