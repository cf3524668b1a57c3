#!/bin/sh
# A single-file program: check_imports.sh OBJDUMP PROGRAM.exe fails when the program imports a
# DLL that is not part of Windows itself (a compiler runtime such as libstdc++-6.dll or
# libwinpthread-1.dll would have to be shipped beside it).
set -eu
objdump=$1
program=$2
system_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
imm32.dll oleaut32.dll setupapi.dll shell32.dll user32.dll uxtheme.dll version.dll ws2_32.dll"

imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "check_imports: no imports read from $program" >&2; exit 1; }
status=0
for dll in $imports; do
    case " $(echo $system_dlls) " in
        *" $dll "*) echo "system: $dll" ;;
        *) echo "check_imports: $program imports $dll, which Windows does not have" >&2; status=1 ;;
    esac
done
exit $status
