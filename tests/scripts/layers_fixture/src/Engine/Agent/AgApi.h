#pragma once
void AgStop();
