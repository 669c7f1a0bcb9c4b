// SPDX-License-Identifier: GPL-2.0-or-later
// Linked with one library's every object (see Rooms.cmake); never run.
int main()
{
    return 0;
}
