// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace pellarino {

// The names under which the system finds the libraries the program opens when first needed.
extern const char* const kHeifLibrary;
extern const char* const kMixerLibrary;

// A shared library opened by its name when it is first needed rather than linked, and the
// functions taken from it. It is never closed: functions taken from it, and threads it started,
// may be in use until the program ends. Its owner opens it while a function-local static is
// initialised, whose guard makes the opening safe from any thread and the functions taken
// visible to every thread after.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(const char* name);

    // Sets function to the library's function of that name, or to null when it lacks it. Looks
    // in the libraries it depends on too.
    template <typename TFunction>
    void Take(TFunction*& function, const char* name)
    {
        function = reinterpret_cast<TFunction*>(Symbol(name));
        FComplete = FComplete && function != nullptr;
    }

    // Whether the library opened and had every function taken from it.
    bool Complete() const { return FHandle != nullptr && FComplete; }

private:
    void* Symbol(const char* name) const;

    void* FHandle;
    bool FComplete = true;
};

} // namespace pellarino
