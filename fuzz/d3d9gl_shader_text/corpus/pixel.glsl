#version 450 core
uniform vec4 zq_c[256];
layout(location = 0) out vec4 zq_o_COLOR0;
vec4 zq_entry()
{
    return zq_c[3] * 1e5 + vec4(0x1F);
}
void main()
{
    zq_o_COLOR0 = zq_entry();
}
