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
#define Q_USER_NAME_SIZE 9        /* user name, 16- and 28-byte users */
#define Q_USER_PASSWORD_SIZE 6    /* password, 16- and 28-byte users */
#define Q_VKR_USER_NAME_SIZE 25   /* user name, text-ID users */
#define Q_VKR_PASSWORD_SIZE 9     /* password, text-ID users */
#define Q_USER_ID_SIZE 25         /* user ID text */
#define Q_CARD_SIZE 5             /* card of 28-byte users: 32-bit number, then one more byte */
#define Q_SMS_CONTENT_SIZE 321    /* short-message content on TFT terminals */
#define Q_SMS_CONTENT_SIZE_BW 61  /* short-message content on other terminals */
#define Q_WORKCODE_NAME_SIZE 25   /* Q_VKR_GetWorkCode */
#define Q_OPLOG_TEXT_SIZE 25      /* Q_GetOpLogEx text */
#define Q_OPLOG_TIME_SIZE 20      /* Q_VKR_GetOpLog time text */
#define Q_RTLOG_DATA_SIZE 36      /* Q_GetRTLog event data */
#define Q_PHOTO_NAMES_SIZE 184320 /* Q_GetPhotoNamesByTime buffer */
#define Q_TZ_TEXT_SIZE 57         /* time-zone text: 56 digits */
#define Q_HOLIDAY_TEXT_SIZE 193   /* holiday text: 192 digits */
#define Q_UNLOCK_GROUPS_SIZE 201  /* Q_GetUnlockGroups */
#define Q_KEY_NAME_SIZE 17        /* function-key name */
#define Q_KEY_TIMES_SIZE 43       /* function-key switch times */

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

/* ---------------------------------------------------- users and credentials */

/*
 * The user table is read once into the handle and kept: the Get and Query
 * functions below answer from it, reading it first when it is absent (a
 * failed read gives -2). User records come in three forms: 16 bytes (firmware
 * below "Ver 5.04"), 28 bytes (numeric enrol numbers, "PIN2") and 72 bytes
 * (text-ID terminals, the VKR functions). Long user numbers: a PIN width
 * above 5 (Q_GetPINWidth). Where a function finds a user by PIN2 or ID and
 * the table holds no such user it gives 0 and sends nothing; on terminals
 * with short user numbers a PIN2 below 65535 is the user number itself.
 * Out-arguments may be null where not wanted. User numbers travel as 16
 * bits: a number above 65534 (or negative) gives -10 before anything is sent.
 * While batch mode is on, writes and deletes of users are staged and give 1,
 * or -4 when the staging buffers have no room (nothing staged).
 *
 * Privileges: 0 user, 1 enroller, 2 administrator, 3 supervisor (stored as
 * 2, 6, 14 with bit 0 set for a disabled user), handed out mapped back
 * unless Q_SetParameters(handle, 1, 0) asked for the stored byte. zones: four
 * ints; written, up to three zones ending at the first 0 (null or a first
 * zone of -1: the user follows the group's zones); read, -1 first when the
 * user follows the group's zones, and the fourth set to 0 when all three are
 * set.
 */
/* Reads the table into the handle. 1; 0 no users; -1; -2; -4 no memory. */
TARKOEM_API int Q_ReadUserInfo(void* handle);
/* The next user of the table (name: Q_USER_NAME_SIZE, password:
 * Q_USER_PASSWORD_SIZE, card: Q_CARD_SIZE). 1; 0 no more; -1; -2. */
TARKOEM_API int Q_GetUserInfo(void* handle, int* number, char* name, int* privilege, int* enabled, char* password,
                              unsigned char* card, int* pin2, int* group, int* zones);
/* The next text-ID user, users numbered 0 skipped (id: Q_USER_ID_SIZE, cut to
 * the PIN width; name: Q_VKR_USER_NAME_SIZE; password: Q_VKR_PASSWORD_SIZE;
 * zones: the zone flag and zones 1-3). 1; 0; -1; -2. */
TARKOEM_API int VKR_Q_GetUserInfo(void* handle, int* number, char* id, char* name, int* privilege, int* enabled,
                                  char* password, int* card, int* group, int* zones);
/* The user of that number, or for number 0 of the PIN2 in *pin2. 1; 0 none; -1; -2; 4 number 0 and null pin2. */
TARKOEM_API int Q_QueryUserInfo(void* handle, int number, char* name, int* privilege, int* enabled, char* password,
                                unsigned char* card, int* pin2, int* group, int* zones);
/* The text-ID user of that ID. 1; 0 none; -1; -2; 4 null ID. */
TARKOEM_API int VKR_Q_QueryUserInfo(void* handle, const char* id, char* name, int* privilege, int* enabled,
                                    char* password, int* card, int* group, int* zones, int* number);
/* PIN2 of a user number, or -1 when none; -2 below "Ver 5.04" or a failed read. */
TARKOEM_API int Q_GetUserPIN2(void* handle, int number);
/* User number of a PIN2, or -1 when none; -2 below "Ver 5.04" or a failed read. */
TARKOEM_API int Q_GetUserID(void* handle, int pin2);
/* User number of a PIN2, or of a card (Q_CARD_SIZE bytes); 0 none; -1; -2; 4 null card. */
TARKOEM_API int Q_QueryUserByPIN2(void* handle, int pin2);
TARKOEM_API int Q_QueryUserByCard(void* handle, const unsigned char* card);
/*
 * Writes a user (command 8) and keeps the table in step. number 0: the user
 * holding pin2, else a new number (pin2 itself when free and below 65535,
 * otherwise the first free one). name, password and card (Q_CARD_SIZE
 * bytes) may be null; texts are cut to their fields. pin2 0 keeps the
 * user's. Below "Ver 5.04" the table is dropped instead. 1; -1; -2; -4; -10.
 */
TARKOEM_API int Q_SetUserInfo(void* handle, int number, const char* name, int privilege, int enabled,
                              const char* password, const unsigned char* card, int pin2, int group, const int* zones);
/* Writes a text-ID user: the ID's user, or a new number. zones: flag and zones 1-3, or null. 1; -1; -2; -4; -10; 4 null ID. */
TARKOEM_API int VKR_Q_SetUserInfo(void* handle, const char* id, const char* name, int privilege, int enabled,
                                  const char* password, const int* card, int group, const int* zones);
/* Deletes a user with its templates. 1; 0 no such user; -1; -2; -4 (batch); 4 null ID. */
TARKOEM_API int Q_DelUser(void* handle, int pin2);
TARKOEM_API int VKR_Q_DelUser(void* handle, const char* id);
/* Access group of a user (by ID text of the number on TFT terminals, else by PIN2). 1; 0 no such user; -1; -2; 4. */
TARKOEM_API int Q_GetUserGroup(void* handle, int user, int* group);
TARKOEM_API int Q_SetUserGroup(void* handle, int user, int group);
/* The same by ID text; -100 on terminals other than TFT. */
TARKOEM_API int Q_VKR_GetUserGroup(void* handle, const char* id, int* group);
TARKOEM_API int Q_VKR_SetUserGroup(void* handle, const char* id, int group);
/*
 * A user's own time zones: three ints (four on TFT terminals, the fourth
 * the mode sent). Reading, *ownZones is 1 when the user has zones of its
 * own; when zones[0] was -1 on entry and the user has its own, the first
 * zone comes back third and zones[0] -1. 1; 0 no such user; -1; -2; 4.
 */
TARKOEM_API int Q_GetUserTZs(void* handle, int user, int* zones, int* ownZones);
TARKOEM_API int Q_SetUserTZs(void* handle, int user, const int* zones);
/* Extended user information byte (number, or for 0 the user of pin2). 1; 0 no such user; -1; -2; -10; 4. */
TARKOEM_API int Q_SetUserInfoEx(void* handle, int number, int pin2, int value);
TARKOEM_API int Q_GetUserInfoEx(void* handle, int number, int pin2, int* value);
TARKOEM_API int Q_DeleteUserInfoEx(void* handle, int number, int pin2);

/*
 * Short messages (content: Q_SMS_CONTENT_SIZE on TFT terminals, else
 * Q_SMS_CONTENT_SIZE_BW; longer texts are cut). Message numbers 0..65535,
 * else 4. 1; 0 (deletes: none); -1; -2.
 */
TARKOEM_API int Q_SetSMS(void* handle, int number, int tag, int validMinutes, int year, int month, int day,
                         int hour, int minute, int second, const char* content);
TARKOEM_API int Q_GetSMS(void* handle, int number, int* tag, int* validMinutes, int* year, int* month, int* day,
                         int* hour, int* minute, int* second, char* content);
TARKOEM_API int Q_DeleteSMS(void* handle, int number);
TARKOEM_API int Q_ClearSMS(void* handle);
/* A message for a user (number, or for 0 the user of pin2; or by ID text). 1; 0 no such user; -1; -2; -10; 4. */
TARKOEM_API int Q_SetUData(void* handle, int number, int pin2, int message);
TARKOEM_API int Q_DeleteUData(void* handle, int number, int pin2, int message);
TARKOEM_API int Q_SetVkrUData(void* handle, const char* id, int message);
TARKOEM_API int Q_DelVkrUData(void* handle, const char* id, int message);
TARKOEM_API int Q_ClearUData(void* handle);

/*
 * Work codes (numbers 0..65535; text-ID codes of at most 9 characters as
 * decimal text, name: Q_WORKCODE_NAME_SIZE). Get: 1; -1; -2 (also a reply
 * too short to hold the code or the whole 24-byte name); 4. Set: 1; -1; -2;
 * 4. Delete: 1; 0 no such code; -1; -2; 4. Clear: 1; -1; -2.
 */
TARKOEM_API int Q_GetWorkCode(void* handle, int number, int* code);
TARKOEM_API int Q_SetWorkCode(void* handle, int number, int code);
TARKOEM_API int Q_DeleteWorkCode(void* handle, int number);
TARKOEM_API int Q_ClearWorkCode(void* handle);
TARKOEM_API int Q_VKR_GetWorkCode(void* handle, int code, char* name);
TARKOEM_API int Q_VKR_SetWorkCode(void* handle, int code, const char* name);
TARKOEM_API int Q_VKR_DeleteWorkCode(void* handle, int code);
TARKOEM_API int Q_VKR_ClearWorkCode(void* handle);

/*
 * Enrolment and verification on the terminal. 1; -1; -4 refused (link
 * status 1); 2 other reply, 4 no answer, 8 cancelled (the link status);
 * 0 no such user (Q_StartVerify); -10; 4. user (Q_StartEnrollEx): the
 * user's ID text on TFT terminals, else its number as decimal text.
 */
TARKOEM_API int Q_StartEnroll(void* handle, int number, int finger);
TARKOEM_API int Q_StartEnrollEx(void* handle, const char* user, int finger, int flag);
TARKOEM_API int Q_StartVerify(void* handle, int pin2, int finger);
TARKOEM_API int Q_StartIdentify(void* handle);
TARKOEM_API int Q_CancelOperation(void* handle);
/* The terminal's state count. 1; -1; -2; 4. */
TARKOEM_API int Q_QueryState(void* handle, int* state);

/* ----------------------------------------------------------- logs and events */

/*
 * A log is downloaded into the handle, then handed out record by record;
 * the first Get after a connect, a clear or another download downloads by
 * itself, and a second pass needs a new Read. Times come as year, month,
 * day, hour, minute, second. Out-arguments may be null where not wanted.
 * A download cut by a lost link or Q_CancelByUser gives -2 and leaves
 * nothing to hand out; the next Get downloads again.
 */
/* Attendance log. mode 0: command 13; otherwise, from "Ver 6.01", the
 * terminal's copy of the log (mode 2: with the window value of
 * Q_ReadLogEx). 1; 0 empty; -1; -2; -4 no memory. */
TARKOEM_API int Q_ReadLog(void* handle, int mode);
TARKOEM_API int Q_ReadLogEx(void* handle, int mode, int value);
/* Records from the given time on, at most count of them (flag non-zero), or the whole log. 1; 0; -1; -2; -4. */
TARKOEM_API int Q_ReadLastestLog(void* handle, int flag, int year, int month, int day, int hour, int minute,
                                 int second, int count);
/* The next attendance record: the user's PIN2 on long-user-number
 * terminals, else the user number. 1; 0 no more; -1; -2. */
TARKOEM_API int Q_GetLog(void* handle, int* pin, int* verifyMode, int* state, int* year, int* month, int* day,
                         int* hour, int* minute, int* second);
/* As Q_GetLog, with the work code and the reserved value (0 for compact records). */
TARKOEM_API int Q_GetExtLog(void* handle, int* pin, int* verifyMode, int* state, int* year, int* month, int* day,
                            int* hour, int* minute, int* second, int* workCode, int* reserved);
/* Text-ID attendance records (id: Q_USER_ID_SIZE, cut to the PIN width; 10 characters on VA3750). */
TARKOEM_API int Q_VKR_GetLog(void* handle, char* id, int* verifyMode, int* state, int* year, int* month, int* day,
                             int* hour, int* minute, int* second, int* workCode);
/* Operation log (0 below "Ver 5.04", without asking). 1; 0; -1; -2; -4. */
TARKOEM_API int Q_ReadOpLog(void* handle, int mode);
/* The next operation: params four ints; administrator and object users as
 * PIN2 on long-user-number terminals. 1; 0; -1; -2. */
TARKOEM_API int Q_GetOpLog(void* handle, int* admin, int* operation, int* params, int* year, int* month, int* day,
                           int* hour, int* minute, int* second);
/* Text-ID operations (ids: Q_USER_ID_SIZE; time: Q_OPLOG_TIME_SIZE, "MM-DD-YYYY hh:mm"; params three ints). */
TARKOEM_API int Q_VKR_GetOpLog(void* handle, char* adminId, char* objectId, int* operation, char* time,
                               int* params);
/* Operations within a time window (0 below "Ver 5.04"). 1; 0; -1; -2; -4. */
TARKOEM_API int Q_ReadOpLogEx(void* handle, int startYear, int startMonth, int startDay, int startHour,
                              int startMinute, int startSecond, int endYear, int endMonth, int endDay, int endHour,
                              int endMinute, int endSecond, int kind);
/* The next operation of the window (text: Q_OPLOG_TEXT_SIZE). 1; 0; -1; -2 nothing read. */
TARKOEM_API int Q_GetOpLogEx(void* handle, int* admin, int* operation, int* params, int* year, int* month, int* day,
                             int* hour, int* minute, int* second, char* text);
/* Polls real-time events (from "Ver 6.01", else -100). 1; -1; -2; -101 no memory. */
TARKOEM_API int Q_ReadRTLog(void* handle);
/* The next event polled: its code, and its data (Q_RTLOG_DATA_SIZE bytes:
 * 36 on TFT terminals; else the 32-bit words and the 16-bit value as
 * received, 18 bytes with newer firmware, 14 otherwise). 1; 0 none; -1. */
TARKOEM_API int Q_GetRTLog(void* handle, int* code, unsigned char* data);
/* Attendance photos of a kind. 1; -1; -2; 4. */
TARKOEM_API int Q_GetPhotoCount(void* handle, int kind, int* count);
/* Names of the photos within a time window, into buffer (Q_PHOTO_NAMES_SIZE
 * bytes): the 32-bit total, then the names, each with its end byte. */
TARKOEM_API int Q_GetPhotoNamesByTime(void* handle, int startYear, int startMonth, int startDay, int startHour,
                                      int startMinute, int startSecond, int endYear, int endMonth, int endDay,
                                      int endHour, int endMinute, int endSecond, int kind, void* buffer);
/* One photo into buffer (*length bytes on entry, the photo's on return). 1; -1; -2; -4 no memory; 4 the name with
 * its end byte longer than *length, or a null argument. */
TARKOEM_API int Q_GetPhotoByName(void* handle, const char* name, void* buffer, int* length);
TARKOEM_API int Q_ClearPhotoByTime(void* handle, int startYear, int startMonth, int startDay, int startHour,
                                   int startMinute, int startSecond, int endYear, int endMonth, int endDay,
                                   int endHour, int endMinute, int endSecond, int kind);

/* --------------------------------------------------------- door access */

/*
 * Arguments are checked before anything is sent (4 when one is out of
 * range; negative values are out of range). Time-zone text: seven days from
 * Sunday, each start and end as HHMM, 56 digits. Results: 1; -1; -2; 4;
 * the 8-byte record reads give -100 when the terminal answers 2001.
 */
/* Time zone (text: Q_TZ_TEXT_SIZE; a text shorter than 56 digits, an hour above 23 or a minute above 59: 4). */
TARKOEM_API int Q_GetTZInfo(void* handle, int number, char* text);
TARKOEM_API int Q_SetTZInfo(void* handle, int number, const char* text);
/* Unlock-group text (text: Q_UNLOCK_GROUPS_SIZE; writing at most 200 bytes). */
TARKOEM_API int Q_GetUnlockGroups(void* handle, char* text);
TARKOEM_API int Q_SetUnlockGroups(void* handle, const char* text);
/* Unlock combination 0..10 of five groups 0..99 (groups: five ints). */
TARKOEM_API int Q_GetlockComb(void* handle, int number, int* groups);
TARKOEM_API int Q_SetlockComb(void* handle, int number, const int* groups);
/* Group record: time zones 1-3 (0..50), holidays valid, verify style (groups 0..99 read, 1..99 written). */
TARKOEM_API int Q_GetGroupTZ(void* handle, int group, int* zone1, int* zone2, int* zone3, int* holidayValid,
                             int* verifyStyle);
TARKOEM_API int Q_SetGroupTZ(void* handle, int group, int zone1, int zone2, int zone3, int holidayValid,
                             int verifyStyle);
/* A group's zone list: three ints (four to write on TFT terminals, the fourth the mode). */
TARKOEM_API int Q_GetGroupTZs(void* handle, int group, int* zones);
TARKOEM_API int Q_SetGroupTZs(void* handle, int group, const int* zones);
/* Holiday table as text, 8 digits an entry (start month, day, end month, day): reading gives all 24 entries
 * (text: Q_HOLIDAY_TEXT_SIZE) and *length = 8 x the filled ones; writing takes whole entries, at most 24. */
TARKOEM_API int Q_GetHoliday(void* handle, char* text, int* length);
TARKOEM_API int Q_SetHoliday(void* handle, const char* text);
/* Holiday time zone 1..24. */
TARKOEM_API int Q_GetHolidayTZ(void* handle, int number, int* startMonth, int* startDay, int* endMonth, int* endDay,
                               int* zone);
TARKOEM_API int Q_SetHolidayTZ(void* handle, int number, int startMonth, int startDay, int endMonth, int endDay,
                               int zone);
/* Opens the lock for delay; the door sensor's state. */
TARKOEM_API int Q_Unlock(void* handle, int delay);
TARKOEM_API int Q_GetDoorState(void* handle, int* state);
/* Customised attendance states 0..7 (state 0..127; 4 also when the terminal lacks the extended log format). */
TARKOEM_API int Q_SetCustomizeAttState(void* handle, int index, int state);
TARKOEM_API int Q_EnableCustomizeAttState(void* handle, int index, int flag);
TARKOEM_API int Q_DelCustomizeAttState(void* handle, int index);
/* Customised voices 0..20; name: a file name of 1..19 characters, without "\", not "beep.wav". */
TARKOEM_API int Q_SetCustomizeVoice(void* handle, int index, const char* name);
TARKOEM_API int Q_EnableCustomizeVoice(void* handle, int index, int flag);
TARKOEM_API int Q_DelCustomizeVoice(void* handle, int index);
/*
 * Function keys. function 1 switches to the attendance state `state`, named
 * name (Q_KEY_NAME_SIZE; the first 16 bytes are kept, 14 below "Ver 6.60"),
 * automatically at the times "h:m;" from Sunday (Q_KEY_TIMES_SIZE; missing
 * days 0:0) when autoSwitch is set. Writing gives 4 when another key has
 * function 2 or 3 already, another state key has that state, or another
 * auto-switching state key has one of the times on the same day. -4 no
 * memory; -2 a key table that is not whole records. Reading: 1 found, 0 not.
 */
TARKOEM_API int Q_VKR_SetShortKey(void* handle, int key, int function, int state, const char* name, int autoSwitch,
                                  const char* times);
TARKOEM_API int Q_VKR_GetShortKey(void* handle, int key, int* function, int* state, char* name, int* autoSwitch,
                                  char* times);

/* ------------------------------------------------ fingerprint templates */

/*
 * Templates in the legacy, row or compact layout are read as far as their
 * own header says they reach: minutiae, singular points and direction field
 * (at most 4,429 bytes for the legacy and row layouts, 2,309 for the compact
 * one); the caller's buffer must hold that much. Containers of several
 * fingers ("ICRS21", kept scrambled) are read to the length in their bytes
 * 8-9 (big-endian, 24 to 16,384).
 */
#define Q_FP_TEMPLATE_SIZE 2048         /* converted template (Q_FPTempConvertNew) */
#define Q_FP_ROW_TEMPLATE_SIZE 1024     /* row-layout template (Q_FPTempConvert) */
#define Q_TEMPLATE_CONTAINER_SIZE 16384 /* merged container */

/* Bytes the template occupies into *length (1 for the legacy layout, 0 for
 * an unknown one). 1; 4 unknown layout, more than 250 compact minutiae or a
 * null argument. */
TARKOEM_API int Q_FPTempLength(const unsigned char* templ, int* length);
/* Rewrites the template in place in the compact layout of at most target
 * bytes (templ holds target bytes): without its direction field, then
 * without the minutiae farthest from the centre, as needed. 1; 4 unreadable
 * or cannot be brought within target. */
TARKOEM_API int Q_SetFPTempLength(unsigned char* templ, int target);
/* Converts to the row layout into dst (Q_FP_ROW_TEMPLATE_SIZE bytes). 1 and
 * *length; 4 unreadable or a result of 50 bytes or less (*length untouched). */
TARKOEM_API int Q_FPTempConvert(const unsigned char* src, unsigned char* dst, int* length);
/* Converts to the compact layout into dst (Q_FP_TEMPLATE_SIZE bytes; a
 * result longer than that goes without its direction field). When *length
 * is above 100, below 2048 and below the result, the result is fitted to
 * it. 1 and *length (0 when the fitting failed); 4 unreadable or a result
 * of 50 bytes or less. */
TARKOEM_API int Q_FPTempConvertNew(const unsigned char* src, unsigned char* dst, int* length);

/*
 * Merges count scrambled single-finger templates (containers; one of
 * several fingers gives all of its blocks) into one scrambled container in
 * out (Q_TEMPLATE_CONTAINER_SIZE bytes), the fingers numbered in order; the
 * inputs end scrambled as they came. The container's length (one input: a
 * copy of it); 0 when the first input is not a container, the parameters
 * at bytes 20-23 differ, a block is malformed, or the result would exceed
 * 16,384 bytes or 255 fingers. Writes its name and positions on stdout.
 */
TARKOEM_API int TESSOR_MERGE_TEMPLATE(unsigned char** templates, int count, unsigned char* out);
TARKOEM_API int Q_MergeTemplate(unsigned char** templates, int count, unsigned char* out);
/*
 * Splits a scrambled container: outs[i] (each the finger's block plus 24
 * bytes; for a container of one finger its whole length) receives finger i
 * as a scrambled single-finger template, sizes[i] its length, *count the
 * number of fingers. The number of fingers; 0 when the container is not
 * one, holds no finger, or its blocks are malformed or fewer than it says.
 * Writes its name, the 24 header bytes and positions on stdout.
 */
TARKOEM_API int TESSOR_SPLIT_TEMPLATE(unsigned char* container, unsigned char** outs, int* count, int* sizes);
TARKOEM_API int Q_SplitTemplate(unsigned char* container, unsigned char** outs, int* count, int* sizes);


/* ------------------------------------- templates, faces and cards on terminals */

/*
 * Users are found as for the user functions: by PIN2 (0 when the terminal
 * has no such user, nothing sent) or by ID text; "user" texts are the ID on
 * TFT terminals, else a PIN2 in decimal (4 when it is not a number).
 * Fingers 0-9. Templates are given as for the functions above: the
 * caller's bytes are never changed; terminals of fingerprint algorithm 10
 * ("~TarkoFPVersion") take a container as it is (its length at bytes 8-9).
 *
 * Writes (templates, faces, cards): 1; 0 the terminal answered another
 * code; -4 the terminal refused the command; -5 the link was lost after
 * sending; -2 otherwise; -3 template unreadable, shorter than 50 bytes once
 * converted, or not fitting the command's limit; -1; 4. In batch mode
 * template writes and deletes are staged (1, or -4 without room).
 * Deletes: 1; 0 no such user or template; -2.
 */
/* One template read: *length in is the room of buffer, out the bytes received. 1; 0 none; -2. */
TARKOEM_API int Q_GetUserTmp(void* handle, int pin2, int finger, unsigned char* buffer, int* length);
TARKOEM_API int VKR_Q_GetUserTmp(void* handle, const char* id, int finger, unsigned char* buffer, int* length);
/* As Q_GetUserTmp; the last byte received is left out of *length (on TFT terminals it is *flag).
 * -2 also when nothing came. */
TARKOEM_API int Q_GetUserTmpEx(void* handle, const char* user, int finger, int* flag, unsigned char* buffer,
                               int* length);
/* Every template of the terminal into the connection (the attendance and operation-log reads are dropped).
 * 1; 0 none; -2; -4 no memory. Q_ReadUserTempData: the templates of one user (0 no such user; -4 also
 * while the templates of the whole terminal are held). InitQuickUserTempEx: indexes the templates held. */
TARKOEM_API int Q_ReadTempData(void* handle);
TARKOEM_API int Q_ReadLargeTmp(void* handle);
TARKOEM_API int Q_ReadUserTempData(void* handle, const char* user);
TARKOEM_API int InitQuickUserTempEx(void* handle);
/*
 * A template from those held (read first when none are): buffer receives
 * the template (at most the largest template record held: 65,529 bytes;
 * 1,664 on VA3750-class terminals), *length its bytes (Q_QueryUserTemp: as
 * far as the template's own layout reaches), *flag its flag. 1; 0 none;
 * the read's failure.
 */
TARKOEM_API int Q_QueryUserTemp(void* handle, int pin2, int finger, unsigned char* buffer, int* length);
TARKOEM_API int VKR_Q_QueryUserTemp(void* handle, const char* id, int finger, unsigned char* buffer, int* length);
TARKOEM_API int Q_QueryUserTempEx(void* handle, const char* user, int finger, int* flag, unsigned char* buffer,
                                  int* length);
/*
 * Template writes: converted to the compact layout and fitted to 1,011
 * bytes (Q_SetUserTmpEx: 598). Algorithm 10: VKR_Q_SetUserTmp takes finger
 * 15 alone (else -100) and a container of at most 32,768 bytes,
 * Q_SetUserTmpEx one of 128 to 32,768 bytes (else -3); a compact-layout
 * template gives -100. Q_AppendUserTmp lets the terminal choose the finger;
 * it is never staged.
 */
TARKOEM_API int Q_SetUserTmp(void* handle, int pin2, int finger, const unsigned char* templ);
TARKOEM_API int VKR_Q_SetUserTmp(void* handle, const char* id, int finger, const unsigned char* templ);
TARKOEM_API int Q_SetUserTmpEx(void* handle, const char* user, int finger, int flag, const unsigned char* templ);
TARKOEM_API int Q_AppendUserTmp(void* handle, int pin2, const unsigned char* templ);
TARKOEM_API int VKR_Q_SetUserTmpExt(void* handle, int flag, const char* id, int finger, const unsigned char* templ);
/* Whom the template matches: *user gets the PIN2. 1; 0 nobody; -2; -3 unreadable template. */
TARKOEM_API int Q_TestUserTmp(void* handle, int* user, const unsigned char* templ);
/* Finger 255: every finger. VKR_Q_DelUserExt deletes the user with its templates. */
TARKOEM_API int Q_DelUserTmp(void* handle, int pin2, int finger);
TARKOEM_API int VKR_Q_DelUserTmp(void* handle, const char* id, int finger);
TARKOEM_API int VKR_Q_DelUserExt(void* handle, const char* id);
TARKOEM_API int VKR_Q_DelUserTmpExt(void* handle, const char* id, int finger);
/*
 * Face templates (terminals with "TarkoFaceVersion"; else -100). Reading:
 * *length in is the room of buffer, out the bytes received; 1; 0 none; -103
 * refused; -2. Writing at most 131,072 bytes (else -3); a face whose byte 6
 * is 8 on a terminal of face version other than 8, or the other way round,
 * -102; refused by the terminal -103.
 */
TARKOEM_API int Q_GetUserFace(void* handle, const char* id, int index, unsigned char* buffer, int* length);
TARKOEM_API int Q_SetUserFace(void* handle, const char* id, int index, const unsigned char* data, int length);
TARKOEM_API int Q_DelUserFace(void* handle, const char* id, int index);
/*
 * Mifare card of user number (0-65534 unless the terminal has long user
 * numbers; else -10): directory holds four 3-byte entries, each beginning
 * with a 16-bit length; data the card data (4,096 bytes), of which as many
 * bytes go as the lengths add up to (more than 4,096: 4, nothing sent).
 */
TARKOEM_API int Q_MFWrite(void* handle, int number, const unsigned char* directory, const unsigned char* data);
TARKOEM_API int Q_MFEmpty(void* handle);

/* ----------------------------------------------- bulk transfers and files */

/*
 * Clears. Q_ClearData: everything the terminal keeps (100 s time-out); the
 * handle's cached logs, user table and user numbers are dropped.
 * Q_ClearDataEx: one data kind, 1-5 (else 4, checked before the handle);
 * kind 5 drops the cached user table too. Q_ClearAdministrators drops the
 * cached user table. 1; -1; -2.
 */
TARKOEM_API int Q_ClearData(void* handle);
TARKOEM_API int Q_ClearDataEx(void* handle, int kind);
TARKOEM_API int Q_ClearAdministrators(void* handle);
TARKOEM_API int Q_ClearLogData(void* handle);
TARKOEM_API int Q_ClearOpLogData(void* handle);
TARKOEM_API int Q_RefreshData(void* handle);
/*
 * Data of one kind (command 7) into a new file holding the data bytes
 * received. 1; 0 nothing received; -1; -2; -4 no memory; 4 null name or the
 * file cannot be written.
 */
TARKOEM_API int Q_GetData(void* handle, int kind, const char* fileName);
/*
 * Firmware from a text file ("FirmwareVersion=" or, on terminals with an
 * OS, "TARKOEM200_FirmwareVersion=" naming a newer firmware; then
 * "FirmwareLength=" (1 to 73,400,320), "FirmwareCheckSum=" and the hex lines
 * "Data0=", "Data1=", ...). A file that cannot be read, is not newer, or
 * whose data do not fill the length or match the checksum gives 4, nothing
 * sent. 1; -1; -2.
 */
TARKOEM_API int Q_UpdateFirmware(void* handle, const char* fileName);
/*
 * An update file (line 1 skipped, line 2 the description, then length,
 * checksum and data lines). 1; -1; -2; 4 unreadable or short data; -100 the
 * terminal refuses updates; -4 it answered another code to the header.
 */
TARKOEM_API int Q_UpdateFile(void* handle, const char* fileName);
/*
 * File uploads under the file's base name, with the terminal disabled
 * meanwhile and enabled after. Q_SendFile type 1700, Q_SendFileByType the
 * caller's type (files up to 73,400,320 bytes); Q_SendLogoFile type 7 and
 * Q_SendFile_mtd type 2 take files up to 3 MiB. 4 null path (before the
 * handle) or a larger file; -2 the file cannot be read or the terminal
 * refused; -4 no memory; -1; 1.
 */
TARKOEM_API int Q_SendFile(void* handle, const char* path);
TARKOEM_API int Q_SendFileByType(void* handle, const char* path, int type);
TARKOEM_API int Q_SendLogoFile(void* handle, const char* path);
TARKOEM_API int Q_SendFile_mtd(void* handle, const char* path);
/* A language file already on the terminal (name up to 256 characters). 1;
 * -1; -2; 4 negative language or null name. */
TARKOEM_API int Q_UpdateLanguageByID(void* handle, int language, const char* fileName);
/* The terminal's file `fileName` into folder + fileName (plain
 * concatenation: end the folder with '/'). 1; -1; -2 not read or not
 * written; -4 no memory; 4 null argument. */
TARKOEM_API int Q_ReadFile(void* handle, const char* fileName, const char* folder);
/*
 * Batch mode: after Q_BeginBatchUpdate the user and template writes and
 * deletes are staged in the handle (results 1, or -4 when the staging is
 * full) and Q_BatchUpdate sends them as one block. overwrite = 1: staged
 * templates replace the terminal's. Begin: 1; -1; -100 firmware below
 * "Ver 5.11" (or below "Ver 6.60" on TFT terminals with fingerprint version
 * 10); -4 no memory. Q_BatchUpdate: 1; 0 the terminal could not be
 * disabled; -2 refused; -100 batch mode is off or no memory. Whatever the
 * result, batch mode ends and the staged data are dropped. The terminal is
 * left disabled after Q_BatchUpdate: call Q_EnableDevice.
 */
TARKOEM_API int Q_BeginBatchUpdate(void* handle, int overwrite);
TARKOEM_API int Q_CancelBatchUpdate(void* handle);
TARKOEM_API int Q_BatchUpdate(void* handle);
/*
 * Backup of the terminal's flash sectors into a compressed file (through
 * libPlexa.so beside this library) and its restore. Restore disables the
 * terminal, CLEARS ALL ITS DATA, then uploads the backup; the terminal is
 * left disabled: call Q_EnableDevice. Backup: 1; 0 nothing to back up; -2;
 * 4 null name or the file cannot be written; -100 libPlexa.so missing; -4
 * no memory.
 * Restore: 1; 0 the clear failed; -2; 4 null name or a file that is not a
 * whole backup (nothing sent); -100 libPlexa.so missing; -4 no memory.
 */
TARKOEM_API int Q_BackupData(void* handle, const char* fileName);
TARKOEM_API int Q_RestoreData(void* handle, const char* fileName);
/*
 * Fingerprint image: full non-zero the whole sensor image, else the
 * current finger; *width non-zero in asks for that width. Out: width and
 * height, the pixels into image when not null (room: Q_IMAGE_BUFFER_SIZE
 * bytes), an 8-bit grey BMP when fileName is not null. 1; -1; -2 (also an
 * image whose size does not match its byte count, or a bitmap not written).
 */
#define Q_IMAGE_BUFFER_SIZE 307208
TARKOEM_API int Q_CaptureImage(void* handle, int full, int* width, int* height, unsigned char* image,
                               const char* fileName);

/* ------------------------------------------------------------ table data */

/*
 * Terminals of the newer platform describe their tables in a schema (read
 * once per handle and kept; Q_ReadTableStruct reads it again) and exchange
 * rows as text. Row text: lines (any line break) of TAB-separated
 * name=value items, every line naming the first line's fields in its order.
 * Value types by the schema's letter: i unsigned number up to 4294967295,
 * s text up to 255 bytes, S text up to 65535 bytes, b and B Base64 of up to
 * 255 and 65535 bytes; L and l fields are left out of a write.
 * Q_ReadTableStruct, Q_SetDeviceData, Q_GetDeviceData, Q_GetDeviceDataCount
 * and Q_DeleteDeviceData keep a cancel made with Q_CancelByUser before the
 * call; Q_SetDeviceTableData and Q_IsNewFirmwareMachine clear it, as every
 * other function does.
 *
 * Results: -1 no handle; -2 the terminal did not answer 2000; -15100 schema
 * unread or no such table; -15101 a field name not in the table; -15102 a
 * line with another item count than the first; -15103 an item named
 * otherwise than the first line's at that place; -15104 out of memory, or
 * the request or result does not fit the caller's buffer (then the buffer
 * holds an empty text); -15105 a malformed reply row; -15106 a row block
 * above 64 MiB; -15107 a value (or more than 255 fields) that its length
 * byte cannot hold, nothing sent; -15108 an option other than "NewRecord";
 * -15113 to -15115 a reply naming an unknown table, no fields, or an
 * unknown field.
 */
TARKOEM_API int Q_ReadTableStruct(void* handle);
/* Writes the rows. 1; codes above. The fourth argument is not used. */
TARKOEM_API int Q_SetDeviceData(void* handle, const char* table, const char* rows, const char* unused);
/*
 * Reads rows: fields "*" (all, in schema order) or TAB-separated names
 * (unknown names dropped); filter TAB-separated name=value conditions or
 * empty; option null, empty or "NewRecord". The result text goes into
 * buffer (size bytes, request and reply share it): a header line of field
 * names, then a line per row, values separated by "," and lines ended by
 * CR LF. The number of rows; 0 no reply came (the link failed or was
 * cancelled); -2 the terminal answered another code; codes above (-15104
 * also a reply longer than size). Whenever the result is not a row count
 * the buffer holds an empty text.
 */
TARKOEM_API int Q_GetDeviceData(void* handle, char* buffer, int size, const char* table, const char* fields,
                                const char* filter, const char* option);
/* Rows matching the condition rows (row text). The count; codes above (-2
 * also for a reply too short to hold a count). */
TARKOEM_API int Q_GetDeviceDataCount(void* handle, const char* table, const char* rows, const char* unused);
/* Deletes the rows matching the condition rows. 1; codes above. */
TARKOEM_API int Q_DeleteDeviceData(void* handle, const char* table, const char* rows, const char* unused);
/*
 * The batch tables "extuser" (lines "a=number\tb=user ID\r\n") and
 * "usertime" (lines of four "x=number\t" and "y=user ID", each ended by
 * "\r\n"; a last line without its end is ignored) in one upload, as the
 * terminal's option "IsBatchCommSDK" asks: 1 by internal user number (IDs
 * not found are skipped), 2 by user ID text (at most 23 characters). Numbers
 * are kept modulo the field's width (8 bits for extuser, 16 for usertime).
 * At most 9,999 records. *count: the records sent. 1; 0 nothing to send
 * (also an option other than 1 or 2); -100 another table or a malformed
 * line; -101 out of memory or too many records; -2 (count still set when
 * the upload was not put into effect); -1.
 */
TARKOEM_API int Q_SetDeviceTableData(void* handle, const char* table, const char* rows, const char* unused,
                                     int* count);
/* *flag 1 when the terminal's "~Platform" contains "TARKOMM", else 0 (also
 * when it cannot be read, and with a null handle). A cancel made before the
 * call is cleared. 1; -1. */
TARKOEM_API int Q_IsNewFirmwareMachine(void* handle, int* flag);

/* ------------------------------------------------------------ self-service */

/*
 * A small attendance report without a database. Download the terminal's
 * rules (Q_VKR_ReadAttRule), departments (Q_VKR_ReadDPT) and shifts
 * (Q_VKR_ReadTurn), its attendance log (Q_ReadLog) and users
 * (Q_ReadUserInfo), saving each with Q_VKR_SaveDate before the next download
 * (they share one buffer). Downloads: 1; 0 none; -1; -2; -4 no memory.
 * Q_VKR_SaveDate kinds: 1 attendance log, 2 user table, 3 rules, 4
 * departments, 5 shifts; 1; 0 nothing to save or another kind; -2 not
 * written; 4 null path; -1.
 */
TARKOEM_API int Q_VKR_ReadAttRule(void* handle);
TARKOEM_API int Q_VKR_ReadDPT(void* handle);
TARKOEM_API int Q_VKR_ReadTurn(void* handle);
TARKOEM_API int Q_VKR_SaveDate(void* handle, const char* path, int kind);
/*
 * The report over the saved files for one user (userId, found in the
 * handle's cached user table) or every user of that table (userId empty;
 * the table is read when absent), over the period given (years 2000-2099).
 * kind 1 transaction list (caption used as title and labels), 2 exception
 * list, 3 statistics; the page is an HTML file in GB2312 at pagePath. The
 * work files RecAbnormite.dat, attexception.dat, AttAbnormite.dat and
 * AttDay.dat are made anew in workFolder (its text is followed directly by
 * the names: end it with '/'). Inputs that cannot be opened read as empty.
 * 1 (also for another kind, which writes no page); 0 unknown user ID or
 * empty user table; -2 the user table could not be read; 4 a work file or
 * the page cannot be written; -1.
 */
TARKOEM_API int Q_VKR_OutPutHtml(void* handle, const char* userId, const char* logPath, const char* userPath,
                                 const char* departmentPath, const char* shiftPath, int startYear, int startMonth,
                                 int startDay, int startHour, int startMinute, int startSecond, int endYear,
                                 int endMonth, int endDay, int endHour, int endMinute, int endSecond,
                                 const char* pagePath, const char* workFolder, const char* rulesPath, int kind,
                                 const char* caption);

#ifdef __cplusplus
}
#endif

#endif /* TARKOEMSDK_H */
