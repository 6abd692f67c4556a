#ifndef TARKOEMSDK_H
#define TARKOEMSDK_H
/*
 * tarkoemsdk: one terminal through the protocol library, as a flat C
 * interface over an opaque handle.
 *
 * Conventions, for every function below:
 *  - A connect function returns the handle, or null; Q_Close frees it. Every
 *    handle that a connect returned is closed with Q_Close exactly once, also
 *    after Q_RebootDevice.
 *  - Device functions take the handle first. A null handle gives -1 before
 *    anything else (a handle whose link a reboot closed gives -1 too). A
 *    cancel left by an earlier Q_CancelByUser is cleared first, so it never
 *    ends a later call.
 *  - Results: 1 success; 0 nothing found; -1 no handle; -2 the terminal did
 *    not answer 2000, answered too short, or the link failed or was cancelled;
 *    -100 not supported; 4 bad argument (nothing is sent). Each entry lists
 *    the results it gives.
 *  - Integers are 32-bit. Text out-arguments must hold the size given with
 *    the entry; what is written is always ended and never longer. Outs are
 *    left as they were when the result is not 1, unless the entry says
 *    otherwise.
 *  - A connection is used by one thread at a time; only Q_CancelByUser may
 *    come from another thread while a call runs.
 *
 * Terminal reply codes: 2000 success, 2001 failure or no data, 4991 no such
 * user.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARKOEM_API __attribute__((visibility("default")))

/* Sizes of text out-arguments, ending zero included. */
#define Q_OPTION_TEXT_SIZE 100    /* option texts, Q_GetDeviceStrInfo, Q_GetDeviceInfo 8999 */
#define Q_SYS_OPTION_SIZE 1024    /* Q_GetSysOption */
#define Q_FIRMWARE_TEXT_SIZE 50   /* Q_GetFirmwareVersion */
#define Q_SDK_VERSION_SIZE 16     /* Q_GetSDKVersion */

/* ------------------------------------------------------------- connection */

/*
 * Connect and probe the terminal: options "SDKBuild=1", "TarkoFaceVersion",
 * the firmware version (normalised as "Ver 6.21 20081119"), "~OS",
 * "~ExtendFmt", "~Platform", "~TarkoFPVersion"; real-time events 0x7FFF are
 * asked of firmware below "Ver 6.01". Null when the memory, the transport,
 * the open (Q_LastError -6: the communication key was refused) or the
 * firmware read fails; nothing stays open then.
 *
 * Q_Connect_NET: UDP. Q_Connect_NETEX: TCP; VA3750-class terminals get
 * smaller pieces and a longer data time-out. commKey: the terminal's
 * communication key (0 none); reserved1, reserved2: passed to the transport.
 */
TARKOEM_API void* Q_Connect_NET(const char* address, int port, int commKey, int reserved1, int reserved2);
TARKOEM_API void* Q_Connect_NETEX(const char* address, int port, int commKey, int reserved1, int reserved2);
/* Through the "Peerlane" transport; null while that library is absent. */
TARKOEM_API void* Q_Connect_P4P(const char* target, int commKey, int b, int c, int last);
/* A terminal seen as a USB disk ("Cablane"); null while that library is absent. */
TARKOEM_API void* Q_Connect_USB(int a, int commKey, int c, int d);
/* Through the "Stdlane" transport; null while that library is absent. */
TARKOEM_API void* Q_Connect_USB_STD(int a, int ignored, int b, int c);
/*
 * Serial ("Serlane"): port name, terminal address, baud rate (0 or below:
 * null without opening), communication key, e, f, and a modem text (null or
 * empty: none; at most 19 characters are kept). Null while the serial
 * transport is absent.
 */
TARKOEM_API void* Q_Connect_COM(const char* port, int address, int baudRate, int commKey, int e, int f,
                                const char* modem);

/* Ends the session, closes the link and frees the handle. 1; -1 null. */
TARKOEM_API int Q_Close(void* handle);
/* Real-time events the terminal pushes (command 500). 1; -1; -2. */
TARKOEM_API int Q_RegEvent(void* handle, int eventMask);
/* The link status: 0 answered, 1 refused, 2 other reply, 4 no answer or lost, 8 cancelled; -1. */
TARKOEM_API int Q_ConnectStatus(void* handle);
/* The protocol library's last error on this thread (-6: key refused at connect). */
TARKOEM_API int Q_LastError(void);
/* Both time-outs in seconds (0 or more; at most 2,147,483,647 ms); a negative value changes nothing. 1; -1. */
TARKOEM_API int Q_SetCommuTimeOut(void* handle, int seconds);
/* Kind 1: privileges handed out as stored when value is 0, mapped otherwise; other kinds do nothing. 1; -1. */
TARKOEM_API int Q_SetParameters(void* handle, int kind, int value);
/* Ends the transfer under way on this handle (any thread); nothing for null. */
TARKOEM_API void Q_CancelByUser(void* handle);

/* ----------------------------------------------------- options and identity */

/*
 * Option texts (text: Q_OPTION_TEXT_SIZE bytes). 1; -1; -2. A terminal that
 * answers 2001 gives 1 with "0" (serial number), "" (product name, sensor
 * serial, Wiegand format, custom data) or "Tarkonix Inc." (vendor).
 */
TARKOEM_API int Q_GetSerialNumber(void* handle, char* text);
TARKOEM_API int Q_GetProductName(void* handle, char* text);
TARKOEM_API int Q_GetVendor(void* handle, char* text);
TARKOEM_API int Q_GetSensorSN(void* handle, char* text);
TARKOEM_API int Q_GetWiegandFmt(void* handle, char* text);
TARKOEM_API int Q_ReadCustData(void* handle, char* text);
TARKOEM_API int Q_GetIPAddress(void* handle, char* text);
/* Option numbers ("Language", "UDPPort" and "DeviceID" as 16-bit, "~LockFun"). 1; -1; -2; 4 null out. */
TARKOEM_API int Q_GetLanguage(void* handle, int* value);
TARKOEM_API int Q_GetDevicePort(void* handle, int* value);
TARKOEM_API int Q_GetDeviceNumber(void* handle, int* value);
TARKOEM_API int Q_GetACFun(void* handle, int* value);
/* Option writes (port and device number: low 16 bits). 1; -1; -2; 4 null or too long a text. */
TARKOEM_API int Q_SetLanguage(void* handle, int value);
TARKOEM_API int Q_SetIPAddress(void* handle, const char* text);
TARKOEM_API int Q_SetDevicePort(void* handle, int value);
TARKOEM_API int Q_SetDeviceNumber(void* handle, int value);
/* The terminal's communication key; it travels as the terminal needs it and is never logged. */
TARKOEM_API int Q_SetDeviceCommPwd(void* handle, int value);
TARKOEM_API int Q_SetWiegandFmt(void* handle, const char* text);
TARKOEM_API int Q_WriteCustData(void* handle, const char* text);

/* Card function: 1 card-only terminal, 2 card reader on, 0 none. 1; -1; -2; 4. */
TARKOEM_API int Q_GetCardFun(void* handle, int* value);
/* Any option's value as stored (value: Q_SYS_OPTION_SIZE bytes). 1; -1; -2; 4 empty or over-long name. */
TARKOEM_API int Q_GetSysOption(void* handle, const char* name, char* value);
/*
 * Writes "name=value"; names beginning "~" are scrambled on terminals without
 * an OS. 1; -1; -2; 4 empty name, a value over 51 characters to scramble, or
 * a request over 139 characters.
 */
TARKOEM_API int Q_SetSysOption(void* handle, const char* name, const char* value);
/* As Q_SetSysOption, with the manufacturer's command. */
TARKOEM_API int Q_SetManufacturerData(void* handle, const char* name, const char* value);

/*
 * An option by info number 1..69 into *value; 3 (language), 9 (baud rate)
 * and 23-25 (thresholds) converted to their codes. Without an exchange:
 * 1 → 500, 10 and 11 → 0, 12 → 1. Special numbers, where value points to a
 * caller's buffer:
 *   8999: the buffer (Q_OPTION_TEXT_SIZE bytes) holds an option name; the
 *         whole reply text replaces it. 1; -2; 4 name over 98 characters.
 *   -6:   command 14 with the buffer's first byte as the data kind. 1; -2.
 *   -5:   Q_ReadData(handle, value, value[1]). Its result.
 *   -4..-1: the low 32 bits of the link, this handle, the protocol
 *         library's and this library's load address (debugging only); 4.
 * 65, 0, and numbers naming no option: 4, nothing written. 1; -1; -2; 4.
 */
TARKOEM_API int Q_GetDeviceInfo(void* handle, int number, int* value);
/* The option text of an info number (text: Q_OPTION_TEXT_SIZE). 1; -1; -2; 4 no such number. */
TARKOEM_API int Q_GetDeviceStrInfo(void* handle, int number, char* text);
/*
 * Writes an option by info number, taken modulo 10000; 3, 9, 23-25 are
 * converted from their codes first. 1 returns 1 at once; 10 and 11 take only
 * 0, 12 only 1 (else -100). 8999 (a whole "name=value" text) cannot be
 * passed in a 32-bit value: 4, nothing sent; Q_SetSysOption writes any
 * option by name. 1; -1; -2; -100; 4 no such number.
 */
TARKOEM_API int Q_SetDeviceInfo(void* handle, int number, int value);
/* Status counter 1..25. 1; -1; -2 (also a reply too short); 4 out of range. */
TARKOEM_API int Q_GetDeviceStatus(void* handle, int number, int* value);
/*
 * User-number width: *width is set to 5 first; up to ten tries. 1; -1; -2;
 * a terminal that answers only 2001 or does not know the command gives 1
 * with 5.
 */
TARKOEM_API int Q_GetPINWidth(void* handle, int* width);
/* Firmware version as the terminal reports it (text: Q_FIRMWARE_TEXT_SIZE). 1; -1; -2; 4. */
TARKOEM_API int Q_GetFirmwareVersion(void* handle, char* text);
/* The terminal re-reads its options. 1; -1; -2. */
TARKOEM_API int Q_RefreshOptions(void* handle);
/* The terminal's "~DeviceStatus" value; 0 for a null handle or no answer. */
TARKOEM_API int Q_QueryDevStatus(void* handle);
/* *value 1 for a TFT terminal, else 0 (0 also for a null handle). 1; -1; 4. */
TARKOEM_API int Q_IsTFTMachine(void* handle, int* value);
/* Fingerprint algorithm version (9 unless the terminal says otherwise). 1; -1; 4. */
TARKOEM_API int Q_GetKeyOptions(void* handle, int* value);
/* "6.2.5.42" (text: Q_SDK_VERSION_SIZE). 1; 4 null text. */
TARKOEM_API int Q_GetSDKVersion(char* text);
/* Not supported: -100; -1 null. */
TARKOEM_API int Q_AutoPowerOff(void* handle, int value);
TARKOEM_API int Q_PowerOffTime(void* handle, int value);

/* --------------------------------------------------------- device control */

/* Each: 1; -1; -2. */
TARKOEM_API int Q_EnableDevice(void* handle);
TARKOEM_API int Q_DisableDevice(void* handle, int value);
/*
 * Reboots the terminal; on success the link is closed and every buffer
 * freed; the handle then gives -1 everywhere until Q_Close frees it (1).
 * A failed reboot (-2) leaves the connection usable.
 */
TARKOEM_API int Q_RebootDevice(void* handle);
TARKOEM_API int Q_PowerOffDevice(void* handle);
TARKOEM_API int Q_SleepDevice(void* handle);
TARKOEM_API int Q_ResumeDevice(void* handle);
TARKOEM_API int Q_SuspendDevice(void* handle);
/*
 * The terminal's clock (years 2000-2099). Q_SetTime: 4, nothing sent, for a
 * field outside its range (year 2000-2099, month 1-12, day 1-31, hour 0-23,
 * minute and second 0-59). Q_GetTime: 4 for a null out.
 */
TARKOEM_API int Q_SetTime(void* handle, int year, int month, int day, int hour, int minute, int second);
TARKOEM_API int Q_GetTime(void* handle, int* year, int* month, int* day, int* hour, int* minute, int* second);
/* Text on the display; texts over 96 characters are cut to 97 without end byte. 4 null text. */
TARKOEM_API int Q_WriteLCD(void* handle, int row, int column, const char* text);
TARKOEM_API int Q_ClearLCD(void* handle);
/* delay in ms (sent in units of 20 ms). */
TARKOEM_API int Q_Beep(void* handle, int delay);
TARKOEM_API int Q_PlayVoice(void* handle, int first, int last);
TARKOEM_API int Q_PlayVoiceByIndex(void* handle, int index);
TARKOEM_API int Q_EnableClock(void* handle, int flag);
/* Any command with three 32-bit words. */
TARKOEM_API int Q_SendBackgroundCMD(void* handle, int command, int a, int b, int c);
/*
 * Data read (command 7): the buffer's first byte names the data kind; the
 * 32-bit total, then the data replace it. capacity: the buffer's size (4 or
 * more). 1; -1; -2 (also data that does not fit); 4 null buffer or capacity
 * below 4.
 */
TARKOEM_API int Q_ReadData(void* handle, void* buffer, int capacity);

#ifdef __cplusplus
}
#endif

#endif /* TARKOEMSDK_H */
