#!/usr/bin/env python3
"""Prints the local dates that ConstTimeTest expects under TZ "VDT-9" (nine
hours east of UTC, no daylight saving): file time, year, month, day, day of
the week (0 = Sunday), hour, minute."""
import datetime

EPOCH = datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)
ZONE = datetime.timezone(datetime.timedelta(hours=9))

for utc in [datetime.datetime(2026, 12, 31, 15, 30, tzinfo=datetime.timezone.utc),
            datetime.datetime(2000, 2, 28, 20, 0, tzinfo=datetime.timezone.utc),
            datetime.datetime(1999, 12, 31, 14, 59, 59, tzinfo=datetime.timezone.utc)]:
    local = utc.astimezone(ZONE)
    file_time = int((utc - EPOCH).total_seconds()) * 10**7
    print("{%d, %d, %d, %d, %d, %d, %d}," % (file_time, local.year, local.month, local.day,
                                            (local.weekday() + 1) % 7, local.hour, local.minute))
