#version 450 core
uniform sampler2D zq_s0;
layout(location = 0) in vec4 zq_a_POSITION0;
void main()
{
    gl_Position = zq_a_POSITION0 + texture(zq_s0, vec2(0.5));
}
